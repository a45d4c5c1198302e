/*
 * Checks how the command to run is chosen: ProgramNameFromPath reduces a path to a name,
 * ReadProgramName takes that name from the executable path the system records or, only when the
 * record is empty, from argv[0], and ChooseCommand looks the name up, falling back to the first
 * operand.
 */
#include "commands/command_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_system.h"

namespace sumbox::test {
namespace {

// Only the last component's last dot and what follows are dropped: "/x/a.b.c" gives "a.b",
// "/x/.md5sum" gives "", and trailing slashes go first.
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
  // How each system's query comes to an empty path is executable_path_test's.
  const struct {
    const char* recorded;  // "": the system cannot tell
    const char* invoked_as;
    const char* name;
  } cases[] = {
      {"/usr/bin/sha1sum", "md5sum", "sha1sum"},  // the record wins
      {"/usr/bin/sumbox", "md5sum", "sumbox"},   {"", "/x/md5sum.exe", "md5sum"},
      {"", "./sha256sum", "sha256sum"},          {"", "", ""},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    system.executable_path = c.recorded;
    EXPECT_EQ(ReadProgramName(system, c.invoked_as), c.name) << c.recorded << ", " << c.invoked_as;
  }
}

// Only the first operand is tried, and only when the program name names no command: {"a.txt",
// "md5sum"} chooses none, and "md5sum.bak" is not cut further.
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
