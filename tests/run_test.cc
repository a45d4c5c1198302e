// How a whole run ends, in-process: the status it returns for main to carry
// out, and that a result which cannot be written stops the run.
#include "run/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected_output.h"
#include "fake_system.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

RunEnding RunWith(FakeSystem& system, std::vector<const char*> argv) {
  return Run(system, static_cast<int>(argv.size()), argv.data());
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

// Standard output fails with `error` from its `fail_from`-th write on.
void FailStdoutFrom(FakeSystem& system, int fail_from, int error) {
  system.write = [&system, fail_from, error, writes = 0](int fd, const void* buf,
                                                         std::size_t count) mutable -> ssize_t {
    if (fd != STDOUT_FILENO) return system.PassWrite(fd, buf, count);
    if (++writes >= fail_from) {
      errno = error;
      return -1;
    }
    return system.PassWrite(fd, buf, count);
  };
}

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
    FakeSystem system;
    system.executable_path = "/x/sha256sum";
    int opens = 0;
    system.open = [&](const char* path, int flags) {
      ++opens;
      return system.PassOpen(path, flags);
    };
    FailStdoutFrom(system, 2, c.error);
    EXPECT_EQ(RunWith(system, {"sha256sum", operand.c_str()}), c.ending) << c.error;
    EXPECT_EQ(system.stderr_text, c.err);
    // The directory listing, a and b: c is never opened once b's line failed.
    EXPECT_EQ(opens, 3) << c.error;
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
    FakeSystem system;
    system.executable_path = "/x/sha256sum";
    system.open = [&](const char* path, int flags) {
      if (path != c.failing) return system.PassOpen(path, flags);
      errno = c.error;
      return -1;
    };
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
  FakeSystem system;
  system.executable_path = dir.Path("sumbox");
  int links = 0;
  system.link = [&](const char*, const char*) {
    ++links;
    errno = EEXIST;
    return -1;
  };
  FailStdoutFrom(system, 3, ENOSPC);
  const std::string bin = dir.Path("bin");
  EXPECT_EQ(RunWith(system, {"sumbox", "-install", bin.c_str()}), RunEnding::Exit(1));
  EXPECT_EQ(links, 3);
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
    FakeSystem system;
    if (!c.pwd.empty()) system.environment["PWD"] = c.pwd;
    system.stat = [&](const char* path, struct stat* st) {
      if (!c.dot_examinable && std::string_view(path) == ".") {
        errno = EACCES;
        return -1;
      }
      return system.PassStat(path, st);
    };
    system.readlink = [&](const char*, char* buf, std::size_t size) -> ssize_t {
      if (!c.executable) {
        errno = ENOENT;
        return -1;
      }
      const std::size_t n = std::min(size, c.executable->size());
      c.executable->copy(buf, n);
      return static_cast<ssize_t>(n);
    };
    int cwd_queries = 0;
    system.getcwd = [&](char* buf, std::size_t size) -> char* {
      ++cwd_queries;
      if (c.cwd_known) return system.PassGetcwd(buf, size);
      errno = EACCES;
      return nullptr;
    };
    int links = 0;
    system.link = [&](const char*, const char*) {
      ++links;
      return 0;
    };
    EXPECT_EQ(RunWith(system, {"sumbox", "-install", c.arg.c_str()}), RunEnding::Exit(1)) << c.arg;
    EXPECT_EQ(system.stderr_text,
              "cannot make the command links in " + c.arg + ": " + c.reason + "\n");
    EXPECT_EQ(system.stdout_text, "");
    EXPECT_EQ(links, 0);
    EXPECT_EQ(cwd_queries, c.cwd_queries) << c.arg;
  }
}

TEST(RunTest, BannerStopsAtTheFirstLineThatCannotBeWritten) {
  FakeSystem system;
  int writes = 0;
  system.write = [&](int fd, const void* buf, std::size_t count) -> ssize_t {
    if (fd != STDOUT_FILENO) return system.PassWrite(fd, buf, count);
    ++writes;
    errno = EPIPE;
    return -1;
  };
  EXPECT_EQ(RunWith(system, {"md5sum", "-author"}), RunEnding::Sigpipe());
  EXPECT_EQ(writes, 1);
}

}  // namespace
}  // namespace sumbox::test
