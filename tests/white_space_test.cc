#include "trimming/white_space.h"

#include <gtest/gtest.h>

#include <string>

#include "reference_trim.h"

namespace sumbox::test {
namespace {

TEST(IsWhiteSpaceTest, ExactlyTheTwentyFiveCharacters) {
  const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                            0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                            0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  int count = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) count += IsWhiteSpace(cp);
  EXPECT_EQ(count, 25);
  for (char32_t cp : white) EXPECT_TRUE(IsWhiteSpace(cp)) << std::hex << static_cast<unsigned>(cp);
  EXPECT_FALSE(IsWhiteSpace(0x200B));  // zero-width space
  EXPECT_FALSE(IsWhiteSpace(0xFEFF));  // byte-order mark
  EXPECT_FALSE(IsWhiteSpace(0x180E));  // no longer white space in Unicode
}

TEST(TrimWhiteSpaceTest, DropsWellFormedWhiteSpaceAtBothEndsOnly) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {" \t\n \n", ""},
      {"\xE3\x80\x80", ""},
      {"\xE3\x80\x80\xC2\x85\xE1\x9A\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x81\x9F", ""},
      {"abc", "abc"},
      {"abc\n", "abc"},
      {"  abc", "abc"},
      {"\tabc\r\n", "abc"},
      {"\v\fabc\x20", "abc"},
      {"a b", "a b"},
      {" a \xE3\x80\x80 b\n", "a \xE3\x80\x80 b"},
      // A byte-order mark and a zero-width space are kept, even at the ends.
      {"\xEF\xBB\xBF"
       "abc\n",
       "\xEF\xBB\xBF"
       "abc"},
      {"\xE2\x80\x8B"
       "abc\xE2\x80\x8B",
       "\xE2\x80\x8B"
       "abc\xE2\x80\x8B"},
      // Lone 0x85 and 0xA0 are no characters; their two-byte forms are.
      {"abc\xA0", "abc\xA0"},
      {"\x85"
       "abc",
       "\x85"
       "abc"},
      {"abc\xC2\xA0", "abc"},
      {"\xC2\x85"
       "abc",
       "abc"},
      // Trimming stops in front of the first byte that is not white space.
      {" \x80 abc \xA0 ", "\x80 abc \xA0"},
      {"abc\xE3\xE3\x80\x80", "abc\xE3"},
      {"abc \xE3\x80", "abc \xE3\x80"},  // truncated U+3000
      {"\x80\x80 abc", "\x80\x80 abc"},  // its last two bytes
      {"abc\xC0\xA0", "abc\xC0\xA0"},    // overlong space
      {"abc\xE0\x80\xA0", "abc\xE0\x80\xA0"},
      {"\xF0\x80\x80\xA0"
       "abc",
       "\xF0\x80\x80\xA0"
       "abc"},
      {"\xC2\xC2\xA0"
       "abc",
       "\xC2\xC2\xA0"
       "abc"},
      // Mixed.
      {"\r\n\xE2\x80\x83\xC2\xA0x\xE2\x80\xAF\n\xE2\x80\xA9", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(TrimWhiteSpace(c.in)), c.out) << testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace sumbox::test
