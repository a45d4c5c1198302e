#include "installing/link_installer.h"

#include <gtest/gtest.h>

namespace sumbox::test {
namespace {

TEST(LinkPathTest, RootIsNotDoubled) {
  EXPECT_EQ(LinkPath("/", "md5sum"), "/md5sum");
  EXPECT_EQ(LinkPath("/usr/local/bin", "sha3sum512"), "/usr/local/bin/sha3sum512");
}

}  // namespace
}  // namespace sumbox::test
