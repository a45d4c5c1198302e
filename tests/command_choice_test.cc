#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_table.h"

namespace sumbox::test {
namespace {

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
