/*
 * Checks which environment entries survive scrubbing: the cases expect only a PWD entry with an
 * '=' and any value to be kept, and DropForeignEnvironment to blank every other entry in place.
 */
#include "system/environment_scrub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sumbox::test {
namespace {

TEST(EnvironmentScrubTest, KeepsPwdOnly) {
  const struct {
    const char* entry;
    bool kept;
  } cases[] = {
      {"PWD=/home/u", true},
      {"PWD=", true},
      {"PWD", false},  // no value: not a variable
      {"PWDX=/x", false},
      {"pwd=/x", false},
      {"OPENSSL_ia32cap=0xffffffffffffffff:0xffffffffffffffff", false},
      {"OPENSSL_CONF=/etc/ssl/openssl.cnf", false},
      {"OLDPWD=/tmp", false},
      {"=PWD", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepsEnvironmentEntry(c.entry), c.kept) << c.entry;
}

TEST(EnvironmentScrubTest, DropsEntriesInPlaceAndKeepsTheArrayShape) {
  std::vector<std::string> texts = {"OPENSSL_ia32cap=~0", "PWD=/w", "HOME=/root", "X"};
  std::vector<char*> envp;
  for (std::string& text : texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  const std::vector<char*> before = envp;

  DropForeignEnvironment(envp.data());

  // Comparing the pointer vectors shows dropped entries are emptied where they stand, not removed
  // or moved; "X" without '=' is dropped like "PWD".
  EXPECT_EQ(envp, before);  // the same pointers, the same terminating null
  EXPECT_STREQ(envp[0], "");
  EXPECT_STREQ(envp[1], "PWD=/w");
  EXPECT_STREQ(envp[2], "");
  EXPECT_STREQ(envp[3], "");
  // A null environment must be accepted.
  DropForeignEnvironment(nullptr);  // no environment at all
}

}  // namespace
}  // namespace sumbox::test
