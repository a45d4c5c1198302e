// How a whole run ends, in-process: the status it returns for main to carry
// out, and that a result which cannot be written stops the run.
#include "run/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "expected_output.h"
#include "fake_system.h"
#include "fault_injector.h"
#include "scoped_chdir.h"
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

// The first operand that chose the command is no pattern: a file of that
// name is not digested.
TEST(RunTest, TheOperandThatChoseTheCommandIsNoPattern) {
  TempDir dir;
  dir.WriteFile("md5sum", "a file named as the command");
  dir.WriteFile("a", "a");
  const ScopedChdir in_dir(dir.path());
  FakeSystem system;
  system.executable_path = "/x/sumbox";
  EXPECT_EQ(RunWith(system, {"sumbox", "md5sum", "a"}), RunEnding::Exit(0));
  EXPECT_EQ(system.stdout_text, expected::LineOf("md5sum", "a", "a"));
  EXPECT_EQ(system.stderr_text, "");
}

// Standard output fails with `error` from its `from`-th write on.
Fault StdoutFails(int error, int from) {
  return {.call = Call::kWrite, .error = error, .at = from, .times = kEvery, .fd = STDOUT_FILENO};
}

// A write that fails with EPIPE ends the run by SIGPIPE, at once.  Other
// write errors, which end it with a line and status 1, are rows of the
// shared table of system-call faults (system_call_faults.cc).
TEST(RunTest, AFailedWriteStopsTheRunAndSaysHowItEnds) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) dir.WriteFile(name, name);
  const std::string operand = dir.Path("*");
  FaultInjector system;
  system.executable_path = "/x/sha256sum";
  system.Inject(StdoutFails(EPIPE, 2));
  EXPECT_EQ(RunWith(system, {"sha256sum", operand.c_str()}), RunEnding::Sigpipe());
  EXPECT_EQ(system.stderr_text, "");
  // The directory listing, a and b: c is never opened once b's line failed.
  EXPECT_EQ(system.Attempts(Call::kOpen), 3);
  EXPECT_EQ(system.stdout_text.substr(64), "  " + dir.Path("a") + "\n");
  EXPECT_EQ(system.Unclosed(), "");
}

TEST(RunTest, InstallerStopsLinkingWhenAReportCannotBeWritten) {
  TempDir dir;
  dir.MakeDir("bin");
  dir.WriteFile("sumbox", "the running program");
  FaultInjector system;
  system.executable_path = dir.Path("sumbox");
  system.Inject({.call = Call::kLinkat, .error = EEXIST, .times = kEvery});
  system.Inject(StdoutFails(ENOSPC, 3));
  const std::string bin = dir.Path("bin");
  EXPECT_EQ(RunWith(system, {"sumbox", "-install", bin.c_str()}), RunEnding::Exit(1));
  EXPECT_EQ(system.Attempts(Call::kLinkat), 3);
  EXPECT_EQ(system.Unclosed(), "");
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
    FaultInjector system;
    if (!c.pwd.empty()) system.environment["PWD"] = c.pwd;
    if (c.executable) {
      system.executable_path = *c.executable;
    } else {
      system.Inject({.call = Call::kReadlink, .error = ENOENT, .times = kEvery});
    }
    if (!c.dot_examinable) {
      system.Inject({.call = Call::kStat, .error = EACCES, .times = kEvery, .path = "."});
    }
    if (!c.cwd_known) system.Inject({.call = Call::kGetcwd, .error = EACCES, .times = kEvery});
    EXPECT_EQ(RunWith(system, {"sumbox", "-install", c.arg.c_str()}), RunEnding::Exit(1)) << c.arg;
    EXPECT_EQ(system.stderr_text,
              "cannot make the command links in " + c.arg + ": " + c.reason + "\n");
    EXPECT_EQ(system.stdout_text, "");
    EXPECT_EQ(system.Attempts(Call::kLinkat), 0);
    EXPECT_EQ(system.Attempts(Call::kGetcwd), c.cwd_queries) << c.arg;
    EXPECT_EQ(system.Unclosed(), "") << c.arg;
  }
}

// Memory running out wherever the run is: an allocation that fails, or a
// string asked to grow past its largest size, as a 32-bit build can.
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
    FaultInjector system;
    system.executable_path = "/x/sha256sum";
    system.Inject({.call = Call::kOpen, .before = c.thrower});
    EXPECT_EQ(RunWith(system, {"sha256sum", operand.c_str()}), RunEnding::Exit(1)) << c.label;
    EXPECT_EQ(system.stderr_text, "out of memory\n") << c.label;
    EXPECT_EQ(system.stdout_text, "") << c.label;
  }
}

TEST(RunTest, BannerStopsAtTheFirstLineThatCannotBeWritten) {
  FaultInjector system;
  system.Inject(StdoutFails(EPIPE, 1));
  EXPECT_EQ(RunWith(system, {"md5sum", "-author"}), RunEnding::Sigpipe());
  EXPECT_EQ(system.Attempts(Call::kWrite), 1);
}

}  // namespace
}  // namespace sumbox::test
