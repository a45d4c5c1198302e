#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_output.h"

namespace sumbox::test {
namespace {

TEST(CommandTableTest, FindsEachNameAtItsOwnPositionAndNothingElse) {
  const auto& known = expected::kCommandDigests;
  ASSERT_EQ(std::size(known), kCommands.size());
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    EXPECT_EQ(kCommands[i].name, known[i].command);
    EXPECT_EQ(FindCommand(kCommands[i].name), &kCommands[i]);
    EXPECT_EQ(&CommandFor(kCommands[i].algorithm), &kCommands[i]);
    EXPECT_EQ(2 * kCommands[i].digest_size, known[i].abc.size());
  }
  for (const char* other : {"MD5SUM", "md5sum ", "md5", "", "sha3sum", "sha224sum"}) {
    EXPECT_FALSE(FindCommand(other)) << other;
  }
  EXPECT_FALSE(FindCommand(std::string_view("md5sum\0", 7)));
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
