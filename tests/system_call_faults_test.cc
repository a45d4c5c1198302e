// The table of system-call faults shared with the runs under strace
// (system_call_faults.h, e2e_system_call_faults_test.cc), run in-process:
// each case's fault injected into one attempt of a digesting run.
#include "system_call_faults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fault_injector.h"
#include "run/run.h"
#include "scoped_chdir.h"

namespace sumbox::test {
namespace {

// The fault a case of the shared table injects, aimed at `target`.
Fault FaultOf(const faults::Case& c, const std::string& target) {
  const auto call = [&] {
    switch (c.call) {
      case faults::Call::kOpen:
        return Call::kOpen;
      case faults::Call::kReadDirectory:
        return Call::kReadDirectory;
      case faults::Call::kOpenDirectory:
        return Call::kOpenDirectory;
      case faults::Call::kFstat:
        return Call::kFstat;
      case faults::Call::kLstat:
        return Call::kLstat;
      case faults::Call::kRead:
        return Call::kRead;
      case faults::Call::kWrite:
        return Call::kWrite;
    }
    return Call::kOpen;
  }();
  const int at = c.in_process_at != 0 ? c.in_process_at : c.at;
  if (call == Call::kWrite) return {.call = call, .error = c.error, .at = at, .fd = STDOUT_FILENO};
  return {.call = call, .error = c.error, .at = at, .path = target};
}

// What the run asked of the system after the attempt that a fault failed,
// closes aside, as "call on path; ": "" when it only closed what it had open.
std::string AskedAfterTheFault(const FaultRecord& system) {
  const std::vector<Attempt>& log = system.log();
  auto at = std::find_if(log.begin(), log.end(), [](const Attempt& a) { return a.injected; });
  std::string asked;
  for (at = at == log.end() ? at : at + 1; at != log.end(); ++at) {
    if (at->call == Call::kClose || at->call == Call::kCloseDirectory) continue;
    asked += std::string(CallName(at->call)) + " on '" + at->path + "'; ";
  }
  return asked;
}

// Each case of the table shared with the runs under strace
// (system_call_faults.h), in-process.
TEST(SystemCallFaultsTest, EachCaseOfTheSharedTableInProcess) {
  const faults::Fixture fixture;
  const std::string root = std::filesystem::canonical(fixture.dir().path()).string();
  for (const faults::Case& c : faults::Cases(fixture.dir().path())) {
    FaultInjector system;
    const FaultId fault =
        system.Inject(FaultOf(c, c.target.empty() ? root : root + "/" + c.target));
    ParsedOptions options;
    options.operands = {"sha256sum"};  // the test binary's own name is no command name
    for (const std::string& operand : c.operands) {
      options.operands.push_back(fixture.Operand(operand));
    }
    const ScopedChdir in_cwd(fixture.dir().Path(c.cwd));
    Output out(system);
    const Status status = RunMode(system, out, options);

    EXPECT_EQ(system.Injected(fault), 1) << c.label << ": the fault was not reached";
    EXPECT_TRUE(system.stdout_text == fixture.Lines(c.printed)) << c.label;
    EXPECT_EQ(status.message(), c.message) << c.label;
    EXPECT_EQ(status.ending(), RunEnding::Exit(c.message.empty() ? 0 : 1)) << c.label;
    // A run that the fault ends stops there: no file after it is opened,
    // no line after it written.
    if (!c.message.empty()) {
      EXPECT_EQ(AskedAfterTheFault(system), "") << c.label;
    }
    // Whatever the fault, nothing is left open.
    EXPECT_EQ(system.Unclosed(), "") << c.label;
  }
}

}  // namespace
}  // namespace sumbox::test
