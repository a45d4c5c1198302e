/*
 * Checks that HexEncode turns each byte into two lowercase digits, and an empty string into an
 * empty one.
 */
#include "text/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace sumbox::test {
namespace {

TEST(HexEncodeTest, LowercaseHighNibbleFirst) {
  // The length 5 keeps the leading zero byte, which encodes as "00".
  EXPECT_EQ(HexEncode(std::string("\x00\x0f\xf0\xab\xff", 5)), "000ff0abff");
  EXPECT_EQ(HexEncode(""), "");
}

}  // namespace
}  // namespace sumbox::test
