#include "expansion/name_pattern.h"

#include <gtest/gtest.h>

#include "test_values.h"

namespace sumbox::test {
namespace {

constexpr MatchResult kYes = MatchResult::kMatched;
constexpr MatchResult kNo = MatchResult::kNotMatched;
constexpr MatchResult kBad = MatchResult::kMalformed;

TEST(NamePatternTest, Table) {
  const struct {
    const char* pattern;
    const char* name;
    MatchResult expected;
  } cases[] = {
      // Literal bytes: whole name, case-sensitive.
      {"abc", "abc", kYes},
      {"abc", "abd", kNo},
      {"abc", "ab", kNo},
      {"ab", "abc", kNo},
      {"a", "A", kNo},
      {"a]", "a]", kYes},
      {"", "", kYes},
      {"", "a", kNo},
      // Outside brackets invalid UTF-8 is compared byte for byte.
      {"\xff", "\xff", kYes},
      {"\xc3*", "\xc3\xa9", kYes},
      {"\xc3\xa9", "\xc3\xa9", kYes},

      // "*": any bytes, hidden names too.
      {"*", "", kYes},
      {"*", ".hidden", kYes},
      {"a*", "a", kYes},
      {"**a", "ba", kYes},
      {"a*c", "abbc", kYes},
      {"a*c", "abcd", kNo},
      {"*.txt", "a.TXT", kNo},

      // "?": one well-formed UTF-8 sequence, or else one byte.
      {"?", "a", kYes},
      {"?", "", kNo},
      {"?", "ab", kNo},
      {"?", "\xc3\xa9", kYes},
      {"??", "\xc3\xa9", kNo},
      {"?", "\xf0\x9f\x98\x80", kYes},
      {"?", "\xff", kYes},
      {"?x", "\xc3x", kYes},        // a lead byte without its continuation
      {"??", "\xed\xa0\x80", kNo},  // a surrogate's three bytes are three characters
      {"???", "\xed\xa0\x80", kYes},

      // Backslash outside brackets: the next byte itself.
      {"a\\b", "ab", kYes},
      {"\\*", "*", kYes},
      {"\\*", "a", kNo},
      {"\\?", "?", kYes},
      {"\\?", "a", kNo},
      {"\\[a]", "[a]", kYes},
      {"\\\\", "\\", kYes},
      {"a\\", "a", kBad},

      // Brackets: items and ranges by code point.
      {"[ab]", "a", kYes},
      {"[ab]", "c", kNo},
      {"[ab]", "", kNo},
      {"[ab]", "ab", kNo},
      {"[a-c]", "b", kYes},
      {"[a-c]", "d", kNo},
      {"[a-cx-z]", "y", kYes},
      {"[c-a]", "b", kNo},  // reversed: covers nothing
      {"[c-a]", "c", kNo},
      {"[^z-a]", "q", kYes},
      {"[^a]", "b", kYes},
      {"[^a]", "a", kNo},
      {"[^a]", "", kNo},
      {"[a^]", "^", kYes},  // "^" negates only right after "["
      {"[!a]", "!", kYes},  // "!" is ordinary
      {"[!a]", "b", kNo},
      {"[*?[:]", "*", kYes},
      {"[*?[:]", "?", kYes},
      {"[*?[:]", "[", kYes},
      {"[*?[:]", ":", kYes},
      {"[*?[:]", "x", kNo},
      {"[*]x", "*x", kYes},         // no chunk boundary inside brackets
      {"[[:alpha:]]", "a]", kYes},  // no named classes: "[[:alph]" then "]"
      {"[[:alpha:]]", "a", kNo},
      {"[\xc3\xa9]", "\xc3\xa9", kYes},
      {"[\xc3\xa0-\xc3\xbc]", "\xc3\xa9", kYes},  // U+00E0..U+00FC holds U+00E9
      {"[a-z]", "\xc3\xa9", kNo},
      {"[^a]x", "\xc3\xa9x", kYes},  // one character, two bytes
      // A byte that begins no well-formed sequence is U+FFFD in brackets.
      {"[^a]", "\xff", kYes},
      {"[a]", "\xff", kNo},
      {"[\xef\xbf\xbd]", "\xff", kYes},
      {"[\xef\xbf\xbd]x", "\xc3x", kYes},
      // Escapes inside brackets.
      {"[\\]a]", "]", kYes},
      {"[\\]a]", "a", kYes},
      {"[a\\-]", "-", kYes},
      {"[a\\-]", "b", kNo},
      {"[\\^a]", "^", kYes},
      {"[^\\^]", "^", kNo},
      {"[\\a-\\c]", "b", kYes},
      {"[\\\\]", "\\", kYes},

      // Malformed forms.
      {"[]", "a", kBad},
      {"[]a]", "a", kBad},
      {"[^]", "a", kBad},
      {"[-a]", "a", kBad},
      {"[a-]", "a", kBad},
      {"[a-]]", "a", kBad},
      {"[a--]", "a", kBad},
      {"[a-b-c]", "a", kBad},
      {"[", "a", kBad},
      {"[a", "a", kBad},
      {"[^", "a", kBad},
      {"[a-", "a", kBad},
      {"[a\\", "a", kBad},
      {"[\\", "a", kBad},
      {"[\xff]", "\xff", kBad},
      {"[a-\xff]", "a", kBad},
      {"[\xc3]", "a", kBad},
      {"[\\\xff]", "a", kBad},
      // A chunk is parsed to its end even after a mismatch...
      {"b[", "a", kBad},
      {"?[", "", kBad},
      // ...but chunks after a failing one are never looked at.
      {"b*[", "a", kNo},
      {"a*[", "a", kBad},
      {"a*[", "ab", kBad},
      {"b*\\", "a", kNo},

      // A starred chunk is kept where it first matches; only the last chunk
      // must also end at the end of the name.
      {"*a", "aa", kYes},
      {"*a*ab", "xaab", kYes},
      {"*ab*b", "abab", kYes},
      // "?" first takes the whole 4-byte character, so nothing is left for
      // "\x98\x80", though a star over "\xf0" and "?" over "\x9f" would fit.
      {"*?*\x98\x80", "\xf0\x9f\x98\x80", kNo},
      {"*\x9f*\x98\x80", "\xf0\x9f\x98\x80", kYes},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchName(c.pattern, c.name), c.expected)
        << "pattern '" << c.pattern << "' name '" << c.name << "'";
  }
}

TEST(HasWildcardTest, TheFourCharacters) {
  EXPECT_FALSE(HasWildcard("a.txt"));
  EXPECT_FALSE(HasWildcard("a]-^!{}"));
  for (const char* text : {"*", "a?", "x[1]", "a\\b"}) EXPECT_TRUE(HasWildcard(text)) << text;
}

}  // namespace
}  // namespace sumbox::test
