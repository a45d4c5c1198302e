/*
 * Checks kCommands against the expected digests: same order, each name found at its own entry,
 * digest_size half the hex length.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <string_view>

#include "expected_output.h"

namespace sumbox::test {
namespace {

TEST(CommandTableTest, FindsEachNameAtItsOwnPositionAndNothingElse) {
  const auto& known = expected::kCommandDigests;
  ASSERT_EQ(std::size(known), kCommands.size());
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    EXPECT_EQ(kCommands[i].name, known[i].command);
    EXPECT_EQ(FindCommand(kCommands[i].name), &kCommands[i]);
    EXPECT_EQ(2 * kCommands[i].digest_size, known[i].abc.size());
  }
  for (const char* other : {"MD5SUM", "md5sum ", "md5", "", "sha3sum", "sha224sum"}) {
    EXPECT_FALSE(FindCommand(other)) << other;
  }
  // A trailing NUL inside the view still fails, so lookup compares the whole view.
  EXPECT_FALSE(FindCommand(std::string_view("md5sum\0", 7)));
}

}  // namespace
}  // namespace sumbox::test
