// How a whole run ends, in-process: the status it returns for main to carry
// out, and that a result which cannot be written stops the run.
#include "run/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "expected_output.h"
#include "fake_system.h"
#include "scoped_chdir.h"
#include "system_call_faults.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

RunEnding RunWith(FakeSystem& system, std::vector<const char*> argv) {
  Output out(system);
  return Run(system, out, static_cast<int>(argv.size()), argv.data());
}

TEST(RunTest, OptionsDecideTheStatusBeforeAnyMode) {
  const struct {
    std::vector<const char*> argv;
    RunEnding ending;
    std::string err;
  } cases[] = {
      {{"md5sum", "-x"},
       RunEnding::Exit(2),
       "flag provided but not defined: -x\n" + expected::Usage("md5sum")},
      {{"md5sum", "-author=yes"},
       RunEnding::Exit(2),
       "invalid boolean value \"yes\" for -author: parse error\n" + expected::Usage("md5sum")},
      {{"md5sum", "--help"}, RunEnding::Exit(0), expected::Usage("md5sum")},
      {{"sumbox"}, RunEnding::Exit(0), ""},  // no command name: nothing to do
  };
  for (const auto& c : cases) {
    FakeSystem system;
    system.executable_path = "/x/sumbox";
    EXPECT_EQ(RunWith(system, c.argv), c.ending) << c.argv[0];
    EXPECT_EQ(system.stderr_text, c.err);
    EXPECT_EQ(system.stdout_text, "");
  }
}

// The faults this file's runs meet, each off until a test sets it.
class RunSystem : public FakeSystem {
 public:
  // Standard output fails with `stdout_error` from its `fail_from`-th write on.
  int fail_from = 0;
  int stdout_error = 0;
  int stdout_writes = 0;
  // The open of `failing_open` fails with `open_error`.
  std::string failing_open;
  int open_error = 0;
  int opens = 0;
  // Links fail with `link_error`, or succeed without being made when it is 0.
  int link_error = 0;
  int links = 0;
  bool executable_known = true;  // false: the executable-path query fails
  bool dot_examinable = true;
  bool cwd_known = true;
  int cwd_queries = 0;

 protected:
  ssize_t RawWrite(int fd, const void* buf, std::size_t count) override {
    if (fd == STDOUT_FILENO && fail_from > 0 && ++stdout_writes >= fail_from) {
      errno = stdout_error;
      return -1;
    }
    return FakeSystem::RawWrite(fd, buf, count);
  }
  int RawOpen(const char* path, int flags) override {
    ++opens;
    if (open_error != 0 && path == failing_open) {
      errno = open_error;
      return -1;
    }
    return RealSystem::RawOpen(path, flags);
  }
  int RawLinkat(int, const char*, int, const char*, int) override {
    ++links;
    errno = link_error;
    return link_error != 0 ? -1 : 0;
  }
  int RawStat(const char* path, struct stat* st) override {
    if (!dot_examinable && std::string_view(path) == ".") {
      errno = EACCES;
      return -1;
    }
    return RealSystem::RawStat(path, st);
  }
  ssize_t RawReadlink(const char* path, char* buf, std::size_t size) override {
    if (!executable_known) {
      errno = ENOENT;
      return -1;
    }
    return FakeSystem::RawReadlink(path, buf, size);
  }
  char* RawGetcwd(char* buf, std::size_t size) override {
    ++cwd_queries;
    if (cwd_known) return RealSystem::RawGetcwd(buf, size);
    errno = EACCES;
    return nullptr;
  }
};

TEST(RunTest, AFailedWriteStopsTheRunAndSaysHowItEnds) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) dir.WriteFile(name, name);
  const std::string operand = dir.Path("*");
  const struct {
    int error;
    RunEnding ending;
    const char* err;
  } cases[] = {
      {EPIPE, RunEnding::Sigpipe(), ""},
      {ENOSPC, RunEnding::Exit(1), "write error: No space left on device\n"},
      {EIO, RunEnding::Exit(1), "write error: Input/output error\n"},
  };
  for (const auto& c : cases) {
    RunSystem system;
    system.executable_path = "/x/sha256sum";
    system.fail_from = 2;
    system.stdout_error = c.error;
    EXPECT_EQ(RunWith(system, {"sha256sum", operand.c_str()}), c.ending) << c.error;
    EXPECT_EQ(system.stderr_text, c.err);
    // The directory listing, a and b: c is never opened once b's line failed.
    EXPECT_EQ(system.opens, 3) << c.error;
    EXPECT_EQ(system.stdout_text.substr(64), "  " + dir.Path("a") + "\n");
  }
}

TEST(RunTest, RunningOutOfDescriptorsOrMemoryEndsTheRun) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) dir.WriteFile(name, name);
  const std::string operand = dir.Path("*");
  const std::string a = dir.Path("a"), b = dir.Path("b");
  const struct {
    int error;
    std::string failing;  // the path whose open fails
    bool fatal;
    std::string out_paths;  // the lines printed, by path
  } cases[] = {
      {EMFILE, b, true, a},
      {ENFILE, b, true, a},
      {ENOMEM, b, true, a},
      {EMFILE, dir.path(), true, ""},  // the directory to list
      {EACCES, b, false, a + dir.Path("c")},
      {EACCES, dir.path(), false, ""},
  };
  for (const auto& c : cases) {
    RunSystem system;
    system.executable_path = "/x/sha256sum";
    system.failing_open = c.failing;
    system.open_error = c.error;
    const std::string label = c.failing + " " + std::strerror(c.error);
    EXPECT_EQ(RunWith(system, {"sha256sum", operand.c_str()}), RunEnding::Exit(c.fatal ? 1 : 0))
        << label;
    EXPECT_EQ(system.stderr_text,
              c.fatal ? "cannot open " + c.failing + ": " + std::strerror(c.error) + "\n" : "")
        << label;
    std::string printed;
    for (std::size_t at = 0; at < system.stdout_text.size();) {
      const std::size_t end = system.stdout_text.find('\n', at);
      printed += system.stdout_text.substr(at + 66, end - at - 66);
      at = end + 1;
    }
    EXPECT_EQ(printed, c.out_paths) << label;
  }
}

TEST(RunTest, InstallerStopsLinkingWhenAReportCannotBeWritten) {
  TempDir dir;
  dir.MakeDir("bin");
  RunSystem system;
  system.executable_path = dir.Path("sumbox");
  system.link_error = EEXIST;
  system.fail_from = 3;
  system.stdout_error = ENOSPC;
  const std::string bin = dir.Path("bin");
  EXPECT_EQ(RunWith(system, {"sumbox", "-install", bin.c_str()}), RunEnding::Exit(1));
  EXPECT_EQ(system.links, 3);
  EXPECT_EQ(system.stderr_text, "write error: No space left on device\n");
}

TEST(RunTest, InstallerThatCanMakeNoAttemptSaysWhyAndFails) {
  TempDir dir;
  dir.WriteFile("file", "");
  const struct {
    std::optional<std::string> executable;  // nothing: the query fails
    bool cwd_known;
    std::string arg;
    std::string reason;
    int cwd_queries;  // how often the system was asked for the current directory
    std::string pwd;  // empty: unset
    bool dot_examinable;
  } cases[] = {
      {std::nullopt, true, dir.path(), "the path of the running program is unknown", 0, "", true},
      {dir.Path("sumbox"), false, "bin", "the current directory is unknown", 1, "", true},
      {dir.Path("sumbox"), true, dir.Path("missing"), "No such file or directory", 0, "", true},
      {dir.Path("sumbox"), true, dir.Path("file"), "Not a directory", 0, "", true},
      // PWD cannot be checked against ".": the system's answer is no stand-in.
      {dir.Path("sumbox"), true, "bin", "the current directory is unknown", 0, dir.path(), false},
  };
  for (const auto& c : cases) {
    RunSystem system;
    if (!c.pwd.empty()) system.environment["PWD"] = c.pwd;
    system.executable_known = c.executable.has_value();
    if (c.executable) system.executable_path = *c.executable;
    system.dot_examinable = c.dot_examinable;
    system.cwd_known = c.cwd_known;
    EXPECT_EQ(RunWith(system, {"sumbox", "-install", c.arg.c_str()}), RunEnding::Exit(1)) << c.arg;
    EXPECT_EQ(system.stderr_text,
              "cannot make the command links in " + c.arg + ": " + c.reason + "\n");
    EXPECT_EQ(system.stdout_text, "");
    EXPECT_EQ(system.links, 0);
    EXPECT_EQ(system.cwd_queries, c.cwd_queries) << c.arg;
  }
}

// Memory running out wherever the run is: an allocation that fails, or a
// string asked to grow past its largest size, as a 32-bit build can.
class ThrowingSystem : public FakeSystem {
 public:
  std::function<void()> on_open;

 protected:
  int RawOpen(const char* path, int flags) override {
    on_open();
    return FakeSystem::RawOpen(path, flags);
  }
};

TEST(RunTest, RunningOutOfMemoryEndsTheRunAsOutOfMemory) {
  TempDir dir;
  dir.WriteFile("a", "a");
  const std::string operand = dir.Path("a");
  const struct {
    const char* label;
    std::function<void()> thrower;
  } cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }},
      {"length_error", [] { throw std::length_error("basic_string::_M_create"); }},
  };
  for (const auto& c : cases) {
    ThrowingSystem system;
    system.executable_path = "/x/sha256sum";
    system.on_open = c.thrower;
    EXPECT_EQ(RunWith(system, {"sha256sum", operand.c_str()}), RunEnding::Exit(1)) << c.label;
    EXPECT_EQ(system.stderr_text, "out of memory\n") << c.label;
    EXPECT_EQ(system.stdout_text, "") << c.label;
  }
}

TEST(RunTest, BannerStopsAtTheFirstLineThatCannotBeWritten) {
  RunSystem system;
  system.fail_from = 1;
  system.stdout_error = EPIPE;
  EXPECT_EQ(RunWith(system, {"md5sum", "-author"}), RunEnding::Sigpipe());
  EXPECT_EQ(system.stdout_writes, 1);
}

// Fails the one attempt of a fault case's call on its target, which it finds
// by the path each descriptor and directory stream was opened by.
class FaultySystem : public FakeSystem {
 public:
  FaultySystem(const faults::Case& fault, std::string target)
      : fault_(fault), target_(std::move(target)) {}

  int attempts() const { return attempts_; }

 protected:
  int RawOpen(const char* path, int flags) override {
    const int fd = RealSystem::RawOpen(path, flags);
    if (fd >= 0) opened_[fd] = Resolved(path);
    return fd;
  }
  DIR* RawOpenDirectory(int fd) override {
    if (Fails(faults::Call::kOpenDirectory, opened_[fd])) return nullptr;
    DIR* dir = RealSystem::RawOpenDirectory(fd);
    if (dir != nullptr) streams_[dir] = opened_[fd];
    return dir;
  }
  dirent* RawReadDirectory(DIR* dir) override {
    return Fails(faults::Call::kReadDirectory, streams_[dir]) ? nullptr
                                                              : RealSystem::RawReadDirectory(dir);
  }
  int RawFstat(int fd, struct stat* st) override {
    return Fails(faults::Call::kFstat, opened_[fd]) ? -1 : RealSystem::RawFstat(fd, st);
  }
  int RawLstat(const char* path, struct stat* st) override {
    return Fails(faults::Call::kLstat, Resolved(path)) ? -1 : RealSystem::RawLstat(path, st);
  }
  ssize_t RawRead(int fd, void* buf, std::size_t count) override {
    const auto opened = opened_.find(fd);
    if (opened != opened_.end() && Fails(faults::Call::kRead, opened->second)) return -1;
    return RealSystem::RawRead(fd, buf, count);
  }
  ssize_t RawWrite(int fd, const void* buf, std::size_t count) override {
    if (fd == STDOUT_FILENO && Fails(faults::Call::kWrite, target_)) return -1;
    return FakeSystem::RawWrite(fd, buf, count);
  }

 private:
  static std::string Resolved(const char* path) {
    std::error_code error;
    return std::filesystem::weakly_canonical(path, error).string();
  }
  bool Fails(faults::Call call, const std::string& path) {
    const int at = fault_.in_process_at != 0 ? fault_.in_process_at : fault_.at;
    if (call != fault_.call || path != target_ || ++attempts_ != at) return false;
    errno = fault_.error;
    return true;
  }

  const faults::Case& fault_;
  std::string target_;
  int attempts_ = 0;  // of the faulty call on its target
  std::map<int, std::string> opened_;
  std::map<DIR*, std::string> streams_;
};

// Each case of the table shared with the runs under strace
// (system_call_faults.h), in-process.
TEST(RunModeTest, EachSystemCallFaultOfTheSharedTable) {
  const faults::Fixture fixture;
  const std::string root = std::filesystem::canonical(fixture.dir().path()).string();
  for (const faults::Case& c : faults::Cases(fixture.dir().path())) {
    FaultySystem system(c, c.target.empty() ? root : root + "/" + c.target);
    ParsedOptions options;
    options.operands = {"sha256sum"};  // the test binary's own name is no command name
    for (const std::string& operand : c.operands) {
      options.operands.push_back(fixture.Operand(operand));
    }
    const ScopedChdir in_cwd(fixture.dir().Path(c.cwd));
    Output out(system);
    const Status status = RunMode(system, out, options);

    const int at = c.in_process_at != 0 ? c.in_process_at : c.at;
    EXPECT_GE(system.attempts(), at) << c.label << ": the fault was not reached";
    EXPECT_TRUE(system.stdout_text == fixture.Lines(c.printed)) << c.label;
    EXPECT_EQ(status.message(), c.message) << c.label;
    EXPECT_EQ(status.ending(), RunEnding::Exit(c.message.empty() ? 0 : 1)) << c.label;
  }
}

}  // namespace
}  // namespace sumbox::test
