#include "command_line/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace sumbox::test {
namespace {

TEST(QuoteValueTest, EscapesBytesAndCharacters) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", R"("")"},
      {"yes", R"("yes")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
      {std::string("\x00\x01\x06\x0e\x1b\x1f", 6), R"("\x00\x01\x06\x0e\x1b\x1f")"},
      {" ~\x7f", R"(" ~\x7f")"},
      // Bytes that start no well-formed sequence are escaped one by one.
      {"\xff\xfe", R"("\xff\xfe")"},
      {"\x85", R"("\x85")"},
      {"a\xe2\x82z", R"("a\xe2\x82z")"},  // truncated sequence
      {"\xc0\xaf", R"("\xc0\xaf")"},      // overlong "/"
      {"\xe0\x80\xaf", R"("\xe0\x80\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},          // surrogate U+D800
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // above U+10FFFF
      // Well-formed but not printable: \u or \U.
      {"\xc2\x85", R"("\u0085")"},  // C1 control NEL
      {"\xc2\x9f", R"("\u009f")"},
      {"\xc2\xa0", R"("\u00a0")"},  // no-break space
      {"\xc2\xad", R"("\u00ad")"},  // soft hyphen
      {"a\xe2\x80\x8b"
       "b",
       R"("a\u200bb")"},  // zero width space
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      {"\xe3\x80\x80", R"("\u3000")"},  // ideographic space
      {"\xee\x80\x80", R"("\ue000")"},  // private use
      {"\xef\xbf\xbf", R"("\uffff")"},  // the last code point written with \u
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},  // language tag (format)
      {"\xf0\x9f\x83\xb8", R"("\U0001f0f8")"},  // unassigned
      // Printable characters beyond ASCII stay as they are.
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"e\xcc\x81", "\"e\xcc\x81\""},                                // combining acute accent
      {"\xe4\xb8\xad\xe6\x96\x87", "\"\xe4\xb8\xad\xe6\x96\x87\""},  // CJK
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},                  // emoji
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},                          // U+FFFD itself
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteValue(c.in), c.out) << c.out;
}

TEST(IsPrintableTest, RangeEdges) {
  const struct {
    char32_t code_point;
    bool printable;
  } cases[] = {
      {0x00, false},   {0x1f, false},   {0x20, true},    {0x7e, true},      {0x7f, false},
      {0x9f, false},   {0xa0, false},   {0xa1, true},    {0x300, true},     {0x200b, false},
      {0x2028, false}, {0x3000, false}, {0x4e2d, true},  {0xd800, false},   {0xe000, false},
      {0xfeff, false}, {0xfffd, true},  {0x1f600, true}, {0x10ffff, false}, {0x110000, false},
      {0xac, true},    {0xe0100, true}, {0xe01ef, true}, {0xe01f0, false},  // ends of ranges
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPrintable(c.code_point), c.printable)
        << std::hex << static_cast<unsigned>(c.code_point);
  }
}

}  // namespace
}  // namespace sumbox::test
