#include "core/program_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatch.h"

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

TEST(ChooseCommandTest, ProgramNameFirstThenFirstOperand) {
  const struct {
    const char* program;
    std::vector<std::string> operands;
    std::optional<std::size_t> position;
    std::vector<std::string> remaining;
  } cases[] = {
      {"sha1sum", {"sha256sum", "a.txt"}, 1, {"sha256sum", "a.txt"}},
      {"sumbox", {"sha256sum", "a.txt"}, 2, {"a.txt"}},
      {"sumbox", {"md5sum"}, 0, {}},
      {"sumbox", {}, std::nullopt, {}},
      {"sumbox", {"a.txt", "md5sum"}, std::nullopt, {"a.txt", "md5sum"}},
      {"", {"sha3sum512"}, 8, {}},
      {"md5sum.bak", {}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> operands = c.operands;
    EXPECT_EQ(ChooseCommand(c.program, &operands), c.position) << c.program;
    EXPECT_EQ(operands, c.remaining) << c.program;
  }
}

}  // namespace
