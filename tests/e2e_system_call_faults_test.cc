// Through the built binary under strace's fault injection: one system call
// of the run fails.  A listing that fails part-way gives no paths, a file
// or directory that cannot be opened is passed over, running out ends the
// run with one line, an interrupted call changes nothing, a failed write
// ends the run.  Each fault is aimed with strace's -P at the calls on one
// path, so the C library's start-up and a dynamic loader's own calls do not
// shift the count; the calls go by the names of the binary's machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"
#include "strace_injection.h"
#include "system_call_faults.h"

namespace sumbox::test {
namespace {

// The name strace knows an error number by, such as "EIO".
std::string ErrorName(int error) {
  const char* name = ::strerrorname_np(error);
  return name != nullptr ? name : std::to_string(error);
}

// The name of the system call that `call` stands for on the binary's machine.
std::string CallName(faults::Call call) {
  const SystemCallNames& names = BinaryCallNames();
  switch (call) {
    case faults::Call::kOpen:
      return names.open;
    case faults::Call::kReadDirectory:
      return names.read_directory;
    case faults::Call::kOpenDirectory:  // fdopendir's status query
    case faults::Call::kFstat:
    case faults::Call::kLstat:
      return names.status;
    case faults::Call::kRead:
      return names.read;
    case faults::Call::kWrite:
      return names.write;
  }
  ADD_FAILURE() << "no system call for case call " << static_cast<int>(call);
  return "";
}

// The lines of `text` that neither `strace` wrote, such as its note that a
// -P path is a symbolic link, nor a sanitizer runtime, which warns when its
// own query of the executable's path is interrupted.
std::string WithoutToolNotes(const std::string& text, const std::string& strace) {
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("strace: ") || line.starts_with(strace + ": ")) continue;
    if (kAddressSanitizer && line.starts_with("==")) continue;
    kept += line + "\n";
  }
  return kept;
}

class SystemCallFaultsTest : public BinaryTest {
 protected:
  void SetUp() override {
    if (strace_.empty()) SUMBOX_SKIP_FOR_MISSING_TOOL("strace is not installed");
    Invocation probe = As("sha256sum");
    probe.stdin_data = "abc";
    const std::string why =
        WhyNotInjectable(strace_, probe, std::string(BinaryCallNames().write) + ":error=EIO:when=1",
                         dir_.Path("never"));
    if (!why.empty()) GTEST_SKIP() << why;
  }

  // `command` run under strace with `inject` (strace's -e inject= value)
  // aimed at the calls on `target`, standard output going to out_path_.
  Result Traced(Invocation command, const std::string& inject, const std::string& target) {
    command.out_to = Sink::File(out_path_);
    Result result =
        Execute(UnderStrace(strace_, command, {"-P", target, "-e", inject}, trace_path_));
    result.out = ReadFile(out_path_);
    return result;
  }

  // Runs `c` against `fixture` and checks what it printed and said.
  void Check(const faults::Fixture& fixture, const faults::Case& c) {
    const std::string& root = fixture.dir().path();
    Invocation command = As("sha256sum");
    for (const std::string& operand : c.operands) command.argv.push_back(fixture.Operand(operand));
    command.cwd = root + (*c.cwd != '\0' ? "/" + std::string(c.cwd) : "");
    const std::string target = c.call == faults::Call::kWrite ? out_path_
                               : c.target.empty()             ? root
                                                              : root + "/" + c.target;
    const std::string inject =
        CallName(c.call) + ":error=" + ErrorName(c.error) + ":when=" + std::to_string(c.at);
    const Result r = Traced(command, "inject=" + inject, target);
    const std::string label = std::string(c.label) + " (" + inject + " on " + target + ")";
    const std::string want = fixture.Lines(c.printed);
    EXPECT_TRUE(r.out == want) << label << ": " << std::count(r.out.begin(), r.out.end(), '\n')
                               << " lines, want " << c.printed.size() << "\n"
                               << r.out.substr(0, 300);
    EXPECT_EQ(r.err, c.message.empty() ? "" : c.message + "\n") << label;
    EXPECT_EQ(r.exit_code, c.message.empty() ? 0 : 1) << label;
    EXPECT_EQ(r.term_signal, 0) << label;
    EXPECT_TRUE(Injected()) << label << ": the fault was not reached";
  }

  // Whether the last traced run had a call failed by injection.
  bool Injected() const { return ReadFile(trace_path_).find("(INJECTED)") != std::string::npos; }

  const std::string strace_ = FindStrace();
  const std::string out_path_ = dir_.Path("out");
  const std::string trace_path_ = dir_.Path("trace");
};

// Each case of the shared table, with the fault aimed by -P at its target's
// path as the system names it.
TEST_F(SystemCallFaultsTest, EachCaseOfTheSharedTable) {
  const faults::Fixture fixture;
  for (const faults::Case& c : faults::Cases(fixture.dir().path())) Check(fixture, c);
}

// A listing that fails gives its descriptor back: under a limit of 20
// descriptors, the listings of 30 directories all fail, and the file after
// them is still digested.
TEST_F(SystemCallFaultsTest, FailedListingsGiveTheirDescriptorsBack) {
  const std::string inject =
      "inject=" + std::string(BinaryCallNames().read_directory) + ":error=EIO:when=1+";
  std::vector<std::string> options = {"-e", inject};
  for (int i = 10; i < 40; ++i) {
    std::string name = "d";
    name += std::to_string(i);
    dir_.WriteFile(name + "/x", "abc");
    options.insert(options.end(), {"-P", dir_.Path(name)});
  }
  dir_.WriteFile("file", "abc");
  Invocation command = As("sha256sum", {"d*/x", "file"});
  command.limits = {{RLIMIT_NOFILE, 20}};
  command.out_to = Sink::File(out_path_);
  const Result r = Execute(UnderStrace(strace_, command, options, trace_path_));
  EXPECT_EQ(ReadFile(out_path_), expected::Line(expected::For("sha256sum").abc, "file"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(Injected()) << "no listing failed";
}

// Standard input is non-blocking and empty; the first wait for it is
// interrupted.  "abc" is written only once the failed poll is in the trace
// and the program waits in poll again, so a program that took the
// interruption for the end of its wait reads nothing.
TEST_F(SystemCallFaultsTest, AnInterruptedWaitForStandardInputIsMadeAgain) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  Invocation command = As("sha256sum");
  command.stdin_fd = fds[0];
  const std::string inject =
      "inject=" + std::string(BinaryCallNames().poll) + ":error=EINTR:when=1";
  Process run = Start(UnderStrace(strace_, command, {"-e", inject}, trace_path_));
  const pid_t program = TracedProgram(run);
  const bool waiting = run.Await([&] { return Injected() && WaitsInPoll(program); });
  EXPECT_TRUE(waiting) << "not seen waiting in poll again after the interrupted one:\n"
                       << ReadFile(trace_path_);
  // The reading end stays open here, so a write after the run is no SIGPIPE.
  if (waiting) {
    EXPECT_EQ(::write(fds[1], "abc", 3), 3);
  }
  ::close(fds[1]);
  const Result r = run.Wait();
  ::close(fds[0]);
  EXPECT_EQ(r.out, expected::InputLine(expected::For("sha256sum").abc));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// bash's exec -a starts the binary linked as sha1sum with argv[0] "md5sum":
// only the executable path chooses the command, so every interrupted query
// of it must be made again.  The C library's start-up may read the same
// link: each of the program's readlinks of /proc/self/exe fails in turn.
TEST_F(SystemCallFaultsTest, AnInterruptedQueryOfTheExecutablePathIsMadeAgain) {
  const std::string readlink = BinaryCallNames().readlink;
  Invocation command = As("sha1sum");
  command.argv = {"/bin/bash", "-c", "exec -a md5sum \"$0\"", command.program};
  command.program = "/bin/bash";
  command.stdin_data = "abc";
  const std::vector<std::string> aim = {"-P", expected::kExecutableLink};
  std::vector<std::string> options = aim;
  options.insert(options.end(), {"-e", "trace=" + readlink});
  ASSERT_EQ(Execute(UnderStrace(strace_, command, options, trace_path_)).exit_code, 0);
  const std::vector<TracedCall> clean = TracedCalls(trace_path_);
  const int queries = static_cast<int>(std::count_if(
      clean.begin(), clean.end(), [&](const TracedCall& call) { return call.name == readlink; }));
  ASSERT_GE(queries, 1) << "no " << readlink << " of " << expected::kExecutableLink << ":\n"
                        << ReadFile(trace_path_);

  for (int at = 1; at <= queries; ++at) {
    options = aim;
    options.insert(options.end(),
                   {"-e", "inject=" + readlink + ":error=EINTR:when=" + std::to_string(at)});
    const Result r = Execute(UnderStrace(strace_, command, options, trace_path_));
    const std::string label =
        readlink + " " + std::to_string(at) + " of " + std::to_string(queries) + " interrupted";
    EXPECT_EQ(r.out, expected::InputLine(expected::For("sha1sum").abc)) << label;
    EXPECT_EQ(WithoutToolNotes(r.err, strace_), "") << label;
    EXPECT_EQ(r.exit_code, 0) << label;
    EXPECT_TRUE(Injected()) << label << ": the fault was not reached";
  }
}

}  // namespace
}  // namespace sumbox::test
