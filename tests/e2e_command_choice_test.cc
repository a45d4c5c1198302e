// Through the built binary: choosing the command.  The file name the
// executable was started through chooses, as the system records it, never
// argv[0]; the first operand when that name is no command name; argv[0] only
// when the system cannot report the path; and when nothing chooses, or the
// operands expand to nothing, standard input is left unread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {
namespace fs = std::filesystem;

using expected::For;

// What a run digesting "abc" on standard input as `command` prints.
std::string Out(std::string_view command) { return expected::InputLine(For(command).abc); }

class CommandChoiceTest : public BinaryTest {};

TEST_F(CommandChoiceTest, ProgramNameComesFromTheExecutablesFileName) {
  const struct {
    const char* link;
    std::string out;
    // argv[0]: the link's path, as a shell passes it, unless given here.
    std::optional<std::string> argv0 = std::nullopt;
    bool empty_argv = false;  // executed with argc == 0 instead
  } cases[] = {
      {"md5sum", Out("md5sum")},
      {"md5sum.exe", Out("md5sum")},
      {"sha1sum.", Out("sha1sum")},
      {"md5sum.bak.exe", ""},  // "md5sum.bak" is no command name
      {".md5sum", ""},         // the name is empty
      {"MD5SUM", ""},
      // argv[0] never chooses, not even a command name, and none is needed.
      {.link = "sha1sum", .out = Out("sha1sum"), .argv0 = "md5sum"},
      {.link = "md5sum", .out = Out("md5sum"), .empty_argv = true},
  };
  for (const auto& c : cases) {
    Invocation command = As(c.link);
    if (c.argv0) command.argv = {*c.argv0};
    command.empty_argv = c.empty_argv;
    command.stdin_data = "abc\n";
    const Result r = Execute(command);
    const std::string label = std::string(c.link) + ", argv[0] " +
                              (c.empty_argv ? "absent" : c.argv0.value_or("the path"));
    EXPECT_EQ(r.term_signal, 0) << label;
    EXPECT_EQ(r.out, c.out) << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(r.exit_code, 0) << label;
  }
}

TEST_F(CommandChoiceTest, FirstOperandChoosesWhenTheProgramNameDoesNot) {
  dir_.WriteFile("a.txt", "abc");
  const struct {
    const char* link;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"sumbox", {"md5sum"}, Out("md5sum")},
      {"sumbox", {"sha256sum", "a.txt"}, expected::LineOf("sha256sum", "abc", "a.txt")},
      // Under a command name the first operand is a file pattern.
      {"sha1sum", {"sha256sum", "a.txt"}, expected::LineOf("sha1sum", "abc", "a.txt")},
      {"sumbox", {}, ""},
      {"sumbox", {"a.txt", "md5sum"}, ""},
  };
  for (const auto& c : cases) {
    const Result r = Execute(c.link, c.args, "abc");
    EXPECT_EQ(r.out, c.out) << c.link << " " << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(CommandChoiceTest, StandardInputIsNotReadWhenThereIsNothingToDigestFromIt) {
  dir_.WriteFile("a.txt", "abc");
  const struct {
    const char* link;
    std::vector<std::string> args;
  } cases[] = {
      {"sumbox", {}},                   // no command name anywhere
      {"sumbox", {"a.txt", "md5sum"}},  // the first operand is no command name
      {"md5sum", {"missing*"}},         // operands that expand to nothing
  };
  for (const auto& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    ::close(fds[1]);
    Invocation command = As(c.link, c.args);
    command.stdin_fd = fds[0];
    const Result r = Execute(command);
    char left[4] = {};
    EXPECT_EQ(::read(fds[0], left, sizeof left), 3) << c.link;
    ::close(fds[0]);
    EXPECT_EQ(r.out, "") << c.link;
    EXPECT_EQ(r.exit_code, 0) << c.link;
  }
}

// A directory chain deeper than the system reports paths for, made and
// removed through descriptors, since no path names it whole.
class DeepDirectory {
 public:
  DeepDirectory(const std::string& base, int levels) : base_(base), levels_(levels) {
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && fd >= 0; ++i) {
      ::mkdirat(fd, kName.c_str(), 0755);
      const int next = ::openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    deepest_ = fd;
  }
  ~DeepDirectory() {
    if (deepest_ >= 0) ::close(deepest_);
    Remove(base_, levels_);
  }
  int fd() const { return deepest_; }
  std::size_t length() const { return base_.size() + levels_ * (kName.size() + 1); }

 private:
  // Removes the chain below `dir`, `levels` deep, and what its deepest holds.
  static void Remove(const std::string& dir, int levels) {
    std::vector<int> fds = {::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (int i = 0; i < levels && fds.back() >= 0; ++i)
      fds.push_back(::openat(fds.back(), kName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fds.back() >= 0) {
      for (const char* name : {"sha256sum", "md5sum", "a.txt"}) ::unlinkat(fds.back(), name, 0);
    }
    for (std::size_t i = fds.size() - 1; i > 0; --i) {
      if (fds[i] >= 0) ::close(fds[i]);
      ::unlinkat(fds[i - 1], kName.c_str(), AT_REMOVEDIR);
    }
    ::close(fds[0]);
  }
  inline static const std::string kName = std::string(200, 'd');
  std::string base_;
  int levels_;
  int deepest_;
};

TEST_F(CommandChoiceTest, ExecutablePathTooLongForTheSystemFallsBackToArgvZero) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer runtime reports the path it cannot read";
  const DeepDirectory deep(dir_.path(), 25);
  ASSERT_GT(deep.length(), 4096u);
  ASSERT_GE(deep.fd(), 0);
  for (const char* name : {"sha256sum", "md5sum"}) {
    ASSERT_EQ(::linkat(AT_FDCWD, BinaryPath().c_str(), deep.fd(), name, 0), 0) << name;
  }
  const int file = ::openat(deep.fd(), "a.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "abc", 3), 3);
  ::close(file);

  Invocation command;
  command.cwd_fd = deep.fd();
  command.program = "./sha256sum";
  command.argv = {"./sha256sum", "a.txt"};
  Result r = Execute(command);
  EXPECT_EQ(r.out, expected::Line(expected::For("sha256sum").abc, "a.txt"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);

  command.program = "./md5sum";
  command.argv = {"./md5sum"};
  command.stdin_data = "abc\n";
  r = Execute(command);
  EXPECT_EQ(r.out, expected::InputLine(expected::For("md5sum").abc));
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(CommandChoiceTest, WithoutProcTheCommandNameComesFromArgvZero) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer runtime cannot work without /proc";
  if (!fs::exists(kUnshare)) SUMBOX_SKIP_FOR_MISSING_TOOL("no unshare");
  dir_.WriteFile("a.txt", "abc");
  const Result r = Execute(WithOwnProc(As("sha1sum", {"a.txt"})));
  SUMBOX_SKIP_WITHOUT_OWN_PROC(r);
  EXPECT_EQ(r.out, expected::Line(expected::For("sha1sum").abc, "a.txt"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// Replaced by another file of the same name, as a package upgrade does, or
// removed outright, while the run is stopped at its first instruction: the
// system records the path with " (deleted)" appended.
TEST_F(CommandChoiceTest, ExecutableReplacedAfterStartKeepsItsCommandName) {
  for (bool replace : {true, false}) {
    Invocation command = As("md5sum");
    command.stdin_path = "/dev/null";
    command.traced = true;
    std::optional<Process> started;
    try {
      started.emplace(Start(command));
    } catch (const std::runtime_error& error) {  // an emulator without ptrace, say
      GTEST_SKIP() << "cannot trace the program here: " << error.what();
    }
    Process& process = *started;
    if (!process.WaitForStop()) GTEST_SKIP() << "cannot trace the program here";
    if (replace) {
      dir_.WriteFile("new", "a newer program");
      ASSERT_EQ(std::rename(dir_.Path("new").c_str(), command.program.c_str()), 0);
    } else {
      ASSERT_EQ(::unlink(command.program.c_str()), 0);
    }
    char recorded[4096] = {};
    const std::string exe = "/proc/" + std::to_string(process.pid()) + "/exe";
    const ssize_t n = ::readlink(exe.c_str(), recorded, sizeof recorded - 1);
    const bool marked = n > 0 && std::string_view(recorded).ends_with(" (deleted)");
    ASSERT_EQ(::ptrace(PTRACE_DETACH, process.pid(), nullptr, nullptr), 0);
    const Result r = process.Wait();
    // Under an emulator the recorded path is the emulator's own.
    if (!marked) GTEST_SKIP() << "the system does not mark replaced executables: " << recorded;
    EXPECT_EQ(r.term_signal, 0) << replace;
    EXPECT_EQ(r.exit_code, 0) << replace;
    // Standard input is /dev/null: the digest of nothing.
    EXPECT_EQ(r.out, expected::InputLine(expected::For("md5sum").empty)) << replace;
  }
}

}  // namespace
}  // namespace sumbox::test
