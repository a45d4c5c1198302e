// The runner every test of the built binary goes through: it must start a
// program in the state asked for, or fail the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "binary_runner.h"

namespace sumbox::test {
namespace {

// The field `name` ("SigIgn", "SigBlk") of /proc/self/status in `status`.
std::optional<unsigned long long> SignalMask(const std::string& status, const std::string& name) {
  const std::size_t at = status.find("\n" + name + ":\t");
  if (at == std::string::npos) return std::nullopt;
  return std::stoull(status.substr(at + name.size() + 3, 16), nullptr, 16);
}

TEST(BinaryRunnerTest, SigpipeStartsAsAsked) {
  const std::string own = ReadFile("/proc/self/status");
  if (!SignalMask(own, "SigIgn") || !SignalMask(own, "SigBlk"))
    GTEST_SKIP() << "/proc/self/status gives no SigIgn and SigBlk fields to read the state from";
  constexpr unsigned long long kSigpipe = 1ull << (SIGPIPE - 1);
  const struct {
    Sigpipe sigpipe;
    bool ignored, blocked;
  } cases[] = {
      {Sigpipe::kDefault, false, false},
      {Sigpipe::kIgnored, true, false},
      {Sigpipe::kBlocked, false, true},
  };
  for (const auto& c : cases) {
    Invocation command;
    command.program = "/bin/cat";
    command.argv = {"cat", "/proc/self/status"};
    command.sigpipe = c.sigpipe;
    const std::string status = Execute(command).out;
    EXPECT_EQ((SignalMask(status, "SigIgn").value_or(~0ull) & kSigpipe) != 0, c.ignored) << status;
    EXPECT_EQ(SignalMask(status, "SigBlk"), c.blocked ? kSigpipe : 0) << status;
  }
}

TEST(BinaryRunnerTest, EnvironmentIsTheTestsWithOverridesAndWithoutUnsetNames) {
  Invocation command;
  command.program = "/usr/bin/env";
  command.env = {{"SUMBOX_RUNNER_TEST", "a=b"}, {"HOME", "/nowhere"}};
  command.unset_env = {"PATH"};
  std::string out = "\n";  // each variable then starts after a line break
  out += Execute(command).out;
  EXPECT_NE(out.find("\nSUMBOX_RUNNER_TEST=a=b\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nHOME=/nowhere\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\nHOME="), out.rfind("\nHOME=")) << out;
  EXPECT_EQ(out.find("\nPATH="), std::string::npos) << out;
}

// The tests that count a run's descriptors count the run's own: a command
// starts with 0, 1 and 2 only, even while the test holds others open that
// an exec would pass on.  Seen at its first instruction, stopped by ptrace.
TEST(BinaryRunnerTest, TheCommandGetsTheStandardDescriptorsOnly) {
  struct Held {
    ~Held() {
      for (const int fd : fds) ::close(fd);
    }
    std::vector<int> fds;
  } held;
  for (int i = 0; i < 3; ++i) held.fds.push_back(::open("/dev/null", O_RDONLY));  // no O_CLOEXEC
  held.fds.push_back(::dup(STDOUT_FILENO));
  for (const int fd : held.fds) ASSERT_GE(fd, 3);
  Invocation command;
  command.program = BinaryPath();
  command.argv = {command.program, "-author"};
  command.stdin_path = "/dev/null";
  command.traced = true;
  std::set<std::string> descriptors;
  try {
    Process run = Start(command);
    if (!run.WaitForStop()) GTEST_SKIP() << "cannot trace the command here";
    const std::string fds = "/proc/" + std::to_string(run.pid()) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds)) {
      descriptors.insert(fd.path().filename());
    }
  } catch (const std::runtime_error& error) {  // an emulator without ptrace, say
    GTEST_SKIP() << "cannot trace the command here: " << error.what();
  }
  EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
}

TEST(BinaryRunnerTest, WhatCannotBeStartedFailsTheTest) {
  TempDir dir;
  Invocation missing;
  missing.program = dir.Path("missing");
  EXPECT_THROW(Execute(missing), std::system_error);
  Invocation elsewhere;
  elsewhere.program = "/bin/true";
  elsewhere.cwd = dir.Path("missing");
  EXPECT_THROW(Execute(elsewhere), std::system_error);
}

}  // namespace
}  // namespace sumbox::test
