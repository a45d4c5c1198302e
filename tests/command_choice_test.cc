#include "commands/command_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "fault_injector.h"

namespace sumbox::test {
namespace {

TEST(ProgramNameTest, BaseNameWithoutExtension) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/usr/bin/md5sum", "md5sum"},
      {"/opt/sha1sum.exe", "sha1sum"},
      {"/x/a.b.c", "a.b"},
      {"/x/md5sum.", "md5sum"},
      {"/x/.md5sum", ""},
      {"", ""},
      {"/", "/"},
      {"///", "/"},
      {"md5sum", "md5sum"},
      {"/x/md5sum.bak.exe", "md5sum.bak"},
      {"/x/sha256sum//", "sha256sum"},
      {"/dir.d/sha1sum", "sha1sum"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramNameFromPath(c.path), c.name) << c.path;
}

TEST(ReadProgramNameTest, ArgvZeroStandsInOnlyWhenTheSystemCannotTell) {
  const struct {
    std::optional<std::string> recorded;  // nothing: the query fails
    int error;
    const char* invoked_as;
    const char* name;
  } cases[] = {
      {"/usr/bin/sha1sum", 0, "md5sum", "sha1sum"},  // the record wins
      {"/usr/bin/sumbox", 0, "md5sum", "sumbox"},
      {std::nullopt, ENOENT, "/x/md5sum.exe", "md5sum"},  // no /proc
      {std::nullopt, ENAMETOOLONG, "./sha256sum", "sha256sum"},
      {std::nullopt, ENOENT, "", ""},
      {"", 0, "sha1sum", "sha1sum"},  // an empty record tells nothing either
  };
  // Linux's record, and the BSDs' (answered as FakeSystem answers sysctl).
  for (const auto query : {ExecutablePathQuery::kProcSelfExe, ExecutablePathQuery::kNetBsdSysctl,
                           ExecutablePathQuery::kFreeBsdSysctl}) {
    for (const auto& c : cases) {
      // Without a recorded executable path, both queries fail with `error`.
      FaultInjector system;
      system.executable_path = c.recorded;
      if (!c.recorded) {
        system.Inject({.call = Call::kReadlink, .error = c.error, .times = kEvery});
        system.Inject({.call = Call::kSysctl, .error = c.error, .times = kEvery});
      }
      EXPECT_EQ(ReadProgramName(system, c.invoked_as, query), c.name)
          << c.invoked_as << ", query " << static_cast<int>(query);
      for (const Attempt& readlink : system.AttemptsOf(Call::kReadlink)) {
        EXPECT_EQ(readlink.path, "/proc/self/exe");
      }
    }
  }
}

TEST(ChooseCommandTest, ProgramNameFirstThenFirstOperand) {
  const struct {
    const char* program;
    std::vector<std::string> operands;
    const char* chosen;  // null: none
    bool took_first_operand;
  } cases[] = {
      {"sha1sum", {"sha256sum", "a.txt"}, "sha1sum", false},
      {"sumbox", {"sha256sum", "a.txt"}, "sha256sum", true},
      {"sumbox", {"md5sum"}, "md5sum", true},
      {"sumbox", {}, nullptr, false},
      {"sumbox", {"a.txt", "md5sum"}, nullptr, false},
      {"", {"sha3sum512"}, "sha3sum512", true},
      {"md5sum.bak", {}, nullptr, false},
  };
  for (const auto& c : cases) {
    const CommandChoice choice = ChooseCommand(c.program, c.operands);
    EXPECT_EQ(choice.command, c.chosen ? FindCommand(c.chosen) : nullptr) << c.program;
    EXPECT_EQ(choice.took_first_operand, c.took_first_operand) << c.program;
  }
}

}  // namespace
}  // namespace sumbox::test
