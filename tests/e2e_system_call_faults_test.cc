// Through the built binary under strace's fault injection: one system call
// of the run fails.  A listing that fails part-way gives no paths, running
// out ends the run with one line, an interrupted call changes nothing, a
// failed write ends the run.  Each fault is aimed with strace's -P at the
// calls on one path, so the C library's start-up and a dynamic loader's own
// calls do not shift the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"
#include "strace_injection.h"
#include "system_call_faults.h"

namespace sumbox::test {
namespace {

// The name strace knows an error number by.
std::string ErrorName(int error) {
  switch (error) {
    case EIO:
      return "EIO";
    case EBADF:
      return "EBADF";
    case EOVERFLOW:
      return "EOVERFLOW";
    case ENOMEM:
      return "ENOMEM";
    case EINTR:
      return "EINTR";
    case EACCES:
      return "EACCES";
    case ENOSPC:
      return "ENOSPC";
  }
  ADD_FAILURE() << "no strace name for error " << error;
  return std::to_string(error);
}

class SystemCallFaultsTest : public BinaryTest {
 protected:
  // `command` run under strace with `inject` (strace's -e inject= value)
  // aimed at the calls on `target`, standard output going to out_path_.
  Result Traced(Invocation command, const std::string& inject, const std::string& target) {
    command.out_to = Sink::File(out_path_);
    Result result =
        Execute(UnderStrace(strace_, command, {"-P", target, "-e", inject}, trace_path_));
    result.out = ReadFile(out_path_);
    return result;
  }

  const std::string strace_ = FindStrace();
  // Whether the last traced run had a call failed by injection.
  bool Injected() const { return ReadFile(trace_path_).find("(INJECTED)") != std::string::npos; }

  const std::string out_path_ = dir_.Path("out");
  const std::string trace_path_ = dir_.Path("trace");
};

// Each case of the shared table, with the fault aimed by -P at its target's
// path as the system names it.
TEST_F(SystemCallFaultsTest, EachCaseOfTheSharedTable) {
  if (strace_.empty()) SUMBOX_SKIP_FOR_MISSING_TOOL("strace is not installed");
  Invocation probe = As("sha256sum");
  probe.stdin_data = "abc";
  const std::string why =
      WhyNotInjectable(strace_, probe, "write:error=EIO:when=1", dir_.Path("never"));
  if (!why.empty()) GTEST_SKIP() << why;

  const faults::Fixture fixture;
  const std::string& root = fixture.dir().path();
  const auto syscall = [](faults::Call call) {
    switch (call) {
      case faults::Call::kReadDirectory:
        return "getdents64";
      case faults::Call::kOpenDirectory:
      case faults::Call::kFstat:
      case faults::Call::kLstat:
        return "newfstatat";
      case faults::Call::kRead:
        return "read";
      case faults::Call::kWrite:
        return "write";
    }
    return "";
  };
  for (const faults::Case& c : faults::Cases(root)) {
    Invocation command = As("sha256sum");
    for (const std::string& operand : c.operands) command.argv.push_back(fixture.Operand(operand));
    command.cwd = root + (*c.cwd != '\0' ? "/" + std::string(c.cwd) : "");
    const std::string target = c.call == faults::Call::kWrite ? out_path_
                               : c.target.empty()             ? root
                                                              : root + "/" + c.target;
    const std::string inject = std::string(syscall(c.call)) + ":error=" + ErrorName(c.error) +
                               ":when=" + std::to_string(c.at);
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
}

}  // namespace
}  // namespace sumbox::test
