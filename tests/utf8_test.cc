#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sumbox::test {
namespace {

TEST(DecodeUtf8Test, TakesWellFormedSequencesAndRejectsTheRestOneByteAtATime) {
  constexpr char32_t kBad = U'\uFFFD';
  const struct {
    std::string text;
    char32_t code_point;
    std::size_t length;
    bool valid;
  } cases[] = {
      {"A", U'A', 1, true},
      {std::string(1, '\0'), 0, 1, true},
      {"\x7F", 0x7F, 1, true},
      {"\xC2\x80", 0x80, 2, true},
      {"\xC2\xA0rest", 0xA0, 2, true},  // only the first character is taken
      {"\xDF\xBF", 0x7FF, 2, true},
      {"\xE0\xA0\x80", 0x800, 3, true},
      {"\xE3\x80\x80", 0x3000, 3, true},
      {"\xED\x9F\xBF", 0xD7FF, 3, true},
      {"\xEE\x80\x80", 0xE000, 3, true},
      {"\xEF\xBB\xBF", 0xFEFF, 3, true},
      {"\xF0\x90\x80\x80", 0x10000, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      // Overlong forms.
      {"\xC0\x80", kBad, 1, false},
      {"\xC1\xBF", kBad, 1, false},
      {"\xE0\x9F\xBF", kBad, 1, false},
      {"\xF0\x8F\xBF\xBF", kBad, 1, false},
      // Surrogates.
      {"\xED\xA0\x80", kBad, 1, false},
      {"\xED\xBF\xBF", kBad, 1, false},
      // Above U+10FFFF, and lead bytes that cannot start anything.
      {"\xF4\x90\x80\x80", kBad, 1, false},
      {"\xF5\x80\x80\x80", kBad, 1, false},
      {"\xF8\x88\x80\x80\x80", kBad, 1, false},
      {"\xFF", kBad, 1, false},
      // Truncated, or broken by a byte that is no continuation.
      {"\xC2", kBad, 1, false},
      {"\xE3\x80", kBad, 1, false},
      {"\xF0\x90\x80", kBad, 1, false},
      {"\xE3\x80 ", kBad, 1, false},
      {"\xC2\xC2\xA0", kBad, 1, false},
      // Lone continuation bytes.
      {"\x80", kBad, 1, false},
      {"\xA0", kBad, 1, false},
      {"\xBF\x80", kBad, 1, false},
  };
  for (const auto& c : cases) {
    const Utf8Char got = DecodeUtf8(c.text);
    EXPECT_EQ(got.valid, c.valid) << testing::PrintToString(c.text);
    EXPECT_EQ(got.code_point, c.code_point) << testing::PrintToString(c.text);
    EXPECT_EQ(got.length, c.length) << testing::PrintToString(c.text);
  }
}

TEST(DecodeUtf8Test, NeverReadsPastTheEndOfItsText) {
  // The whole sequence is in memory, but the text handed over ends before it does.
  for (const std::string_view whole : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    for (std::size_t length = 1; length < whole.size(); ++length) {
      const Utf8Char got = DecodeUtf8(whole.substr(0, length));
      EXPECT_FALSE(got.valid) << testing::PrintToString(std::string(whole)) << " cut to " << length;
      EXPECT_EQ(got.length, 1u) << testing::PrintToString(std::string(whole)) << " cut to "
                                << length;
    }
  }
}

}  // namespace
}  // namespace sumbox::test
