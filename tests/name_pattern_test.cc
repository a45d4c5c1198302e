#include "expansion/name_pattern.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "item_by_item_pattern.h"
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

      // Compiled brackets.  Ranges that overlap or touch are joined; a gap
      // keeps them apart; an item inside a range leaves it whole.
      {"[a-cd-f]", "d", kYes},
      {"[a-ce-f]", "d", kNo},
      {"[c-ea-c]", "e", kYes},
      {"[a-zc]", "q", kYes},
      {"[\xc4\x80-\xc4\x82\xc4\x83-\xc4\x85]", "\xc4\x83", kYes},  // U+0100..U+0102, U+0103..U+0105
      {"[\xc4\x80-\xc4\x82\xc4\x84-\xc4\x85]", "\xc4\x83", kNo},   // U+0103 in the gap
      {"[\xc4\x80-\xc4\xbf\xc4\x90]", "\xc4\xa0", kYes},           // U+0110 inside U+0100..U+013F
      // Ranges across U+007F / U+0080 and U+00FF / U+0100.
      {"[~-\xc2\x80]", "\x7f", kYes},
      {"[~-\xc2\x80]", "\xc2\x80", kYes},
      {"[~-\xc2\x80]", "}", kNo},
      {"[~-\xc2\x80]", "\xc2\x81", kNo},
      {"[\xc3\xbe-\xc4\x81]", "\xc3\xbd", kNo},  // U+00FE..U+0101
      {"[\xc3\xbe-\xc4\x81]", "\xc3\xbf", kYes},
      {"[\xc3\xbe-\xc4\x81]", "\xc4\x80", kYes},
      {"[\xc3\xbe-\xc4\x81]", "\xc4\x82", kNo},
      {"[^\xc3\xbe-\xc4\x81]", "\xc3\xbd", kYes},
      {"[^\xc3\xbe-\xc4\x81]", "\xc3\xbf", kNo},
      {"[^\xc3\xbe-\xc4\x81]", "\xc4\x81", kNo},
      {"[^\xc3\xbe-\xc4\x81]", "\xc4\x82", kYes},
      {"[\xc3\xbf-\xc4\x80]", "\xc4\x80", kYes},  // U+00FF..U+0100
      {"[\xc3\xbf-\xc4\x80]", "\xc4\x81", kNo},
      {"[\xc3\xbf-\xc4\x80]", "\xc3\xbf", kYes},
      // U+FFFD, for a byte that begins no well-formed sequence, inside and
      // outside a range.
      {"[\xef\xbf\xbc-\xef\xbf\xbe]", "\xff", kYes},  // U+FFFC..U+FFFE
      {"[\xef\xbf\xbc-\xef\xbf\xbe]", "\xc3", kYes},
      {"[\xef\xbf\xbe-\xf4\x8f\xbf\xbf]", "\xff", kNo},  // U+FFFE..U+10FFFF
      {"[a-\xef\xbf\xbc]", "\xff", kNo},
      {"[^\xef\xbf\xbc-\xef\xbf\xbe]", "\xff", kNo},
      {"[^\xef\xbf\xbe-\xf4\x8f\xbf\xbf]", "\xff", kYes},
      {"[^a-z]??", "\xed\xa0\x80", kYes},
      // Negated brackets with ranges.
      {"[^a-cx-z]", "b", kNo},
      {"[^a-cx-z]", "y", kNo},
      {"[^a-cx-z]", "d", kYes},
      {"[^a-cx-z]", "\xc3\xa9", kYes},
      {"[^\xc4\x80-\xc4\x8f\xc8\x80-\xc8\x8f]", "\xc4\x85", kNo},  // U+0100..U+010F, U+0200..U+020F
      {"[^\xc4\x80-\xc4\x8f\xc8\x80-\xc8\x8f]", "\xc4\x90", kYes},
      {"[^\xc4\x80-\xc4\x8f\xc8\x80-\xc8\x8f]", "\xc8\x8f", kNo},
      {"[^\xc4\x80-\xc4\x8f\xc8\x80-\xc8\x8f]", "\xc8\x90", kYes},
      {"[^\xc4\x80-\xc4\x8f\xc8\x80-\xc8\x8f]", "\xc3\xbf", kYes},
      // Reversed ranges among other items add nothing.
      {"[z-aq]", "q", kYes},
      {"[z-aq]", "b", kNo},
      {"[^z-aq]", "b", kYes},
      {"[^z-aq]", "q", kNo},
      {"[\xc4\x8f-\xc4\x80]", "\xc4\x85", kNo},
      {"[^\xc4\x8f-\xc4\x80]", "\xc4\x85", kYes},
      // Repeated items.
      {"[aaaa]", "a", kYes},
      {"[aaaa]", "b", kNo},
      {"[^a-ca-cb]", "b", kNo},
      {"[^a-ca-cb]", "d", kYes},
      // U+10FFFF, the highest code point, in four bytes; above it a lead
      // byte begins no well-formed sequence.
      {"[\xf4\x8f\xbf\xbf]", "\xf4\x8f\xbf\xbf", kYes},
      {"[\xf4\x8f\xbf\xbf]", "\xf4\x8f\xbf\xbe", kNo},
      {"[\xf0\x90\x80\x80-\xf4\x8f\xbf\xbf]", "\xf4\x8f\xbf\xbf", kYes},  // U+10000..U+10FFFF
      {"[\xf0\x90\x80\x80-\xf4\x8f\xbf\xbf]", "\xef\xbf\xbf", kNo},
      {"[^\xf4\x8f\xbf\xbf]", "\xf4\x8f\xbf\xbf", kNo},
      {"[^\xf4\x8f\xbf\xbf]", "\xf4\x8f\xbf\xbe", kYes},
      {"[^\xf4\x8f\xbf\xbf]???", "\xf4\x90\x80\x80", kYes},
      {"[\xf4\x90\x80\x80]", "a", kBad},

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

// `count` items: every other code point from U+10000 up, four bytes each, so
// that they stay `count` ranges apart, and "b-d" after every tenth.
std::string ManyItems(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) {
    fuzz::AppendUtf8(&items, 0x10000 + 2 * i);
    if (i % 10 == 9) items += "b-d";
  }
  return items;
}

std::string Utf8(char32_t c) {
  std::string text;
  fuzz::AppendUtf8(&text, c);
  return text;
}

TEST(NamePatternTest, HundredThousandItems) {
  const std::string items = ManyItems(100000);
  const std::string bracket = "[" + items + "]";
  const std::string negated = "[^" + items + "]";
  const std::string a244(244, 'a');
  const struct {
    std::string pattern;
    std::string name;
    MatchResult expected;
  } cases[] = {
      {bracket, Utf8(0x10000), kYes},
      {bracket, Utf8(0x10000 + 2 * 50000), kYes},
      {bracket, Utf8(0x10000 + 2 * 99999), kYes},
      {bracket, Utf8(0x10000 + 2 * 99999 + 1), kNo},
      {bracket, Utf8(0x10000 + 2 * 100000), kNo},
      {bracket, Utf8(0x10001), kNo},
      {bracket, Utf8(0xFFFF), kNo},
      {bracket, "c", kYes},
      {bracket, "a", kNo},
      {bracket, "\xff", kNo},
      {negated, Utf8(0x10000 + 2 * 50000), kNo},
      {negated, Utf8(0x10000 + 2 * 50000 + 1), kYes},
      {negated, "d", kNo},
      {negated, "e", kYes},
      {negated, "\xff", kYes},
      {"*" + bracket, a244 + Utf8(0x10004), kYes},
      {"*" + bracket, a244, kNo},
      // Malformed after a large bracket: in the same chunk, always found...
      {bracket + "[a-]", "a", kBad},
      {bracket + "[a-]", Utf8(0x10000) + "a", kBad},
      {"[" + items + "-]", "a", kBad},
      // ...in the next chunk, only once the bracket's chunk has matched.
      {bracket + "*[a-", "a", kNo},
      {bracket + "*[a-", Utf8(0x10000), kBad},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchName(c.pattern, c.name), c.expected)
        << "pattern of " << c.pattern.size() << " bytes, name '" << c.name << "'";
    EXPECT_EQ(ItemByItemPattern(c.pattern).Match(c.name), c.expected) << "the table itself";
  }
}

// Patterns and names made at random of the pieces where parsing and the
// compiled brackets have edges.
class PatternMaker {
 public:
  explicit PatternMaker(unsigned seed) : random_(seed) {}

  // A new set of characters for the next pattern and its names: fixed ones
  // at the edges, and code points drawn at random, so that names often hold
  // what the pattern's brackets name.
  void NewCharacters() {
    static constexpr std::array<const char*, 17> kFixed = {"a",
                                                           "b",
                                                           "c",
                                                           "z",
                                                           "~",
                                                           "\x7f",
                                                           "\xc2\x80",
                                                           "\xc3\xbf",
                                                           "\xc4\x80",
                                                           "\xc4\x81",
                                                           "\xef\xbf\xbc",
                                                           "\xef\xbf\xbd",
                                                           "\xef\xbf\xbe",
                                                           "\xf4\x8f\xbf\xbf",
                                                           "\xff",
                                                           "\xc3",
                                                           "\xed\xa0\x80"};
    characters_.clear();
    for (int i = 0; i < 6; ++i) {
      if (Chance(2)) {
        characters_.emplace_back(kFixed[random_() % kFixed.size()]);
        continue;
      }
      auto c = static_cast<char32_t>(0x80 + random_() % (0x110000 - 0x80));
      if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;
      for (char32_t near = c; near < c + 3 && near < 0x110000; ++near) {
        characters_.push_back(Utf8(near));
      }
    }
  }

  std::string Pattern() {
    std::string pattern;
    for (std::size_t pieces = random_() % 6; pieces > 0; --pieces) {
      switch (random_() % 10) {
        case 0:
        case 1:
        case 2:
          pattern += Character();
          break;
        case 3:
          pattern += Syntax();
          break;
        case 4:
          pattern += "*";
          break;
        case 5:
          pattern += "?";
          break;
        case 6:
          pattern += '\\';
          pattern += Chance(4) ? Syntax() : Character();
          break;
        default:
          pattern += Bracket();
          break;
      }
    }
    return pattern;
  }

  std::string Name() {
    std::string name;
    for (std::size_t pieces = random_() % 7; pieces > 0; --pieces) {
      name += Chance(8) ? Syntax() : Character();
    }
    return name;
  }

 private:
  bool Chance(unsigned in) { return random_() % in == 0; }
  std::string Character() { return characters_[random_() % characters_.size()]; }
  std::string Syntax() {
    static constexpr std::array<const char*, 8> kSyntax = {"*", "?", "[", "]", "-", "^", "\\", "!"};
    return kSyntax[random_() % kSyntax.size()];
  }
  // One item end: mostly a character, sometimes escaped, now and then a
  // delimiter where it does not belong.
  std::string End() {
    if (Chance(20)) return Syntax();
    if (!Chance(10)) return Character();
    std::string escaped(1, '\\');
    escaped += Chance(2) ? Syntax() : Character();
    return escaped;
  }
  std::string Bracket() {
    std::string bracket = Chance(3) ? "[^" : "[";
    const std::size_t items = Chance(20) ? 30 + random_() % 300 : 1 + random_() % 4;
    for (std::size_t i = 0; i < items; ++i) {
      bracket += End();
      if (!Chance(3)) continue;
      bracket += '-';
      bracket += End();
    }
    if (!Chance(20)) bracket += "]";
    return bracket;
  }

  std::mt19937 random_;
  std::vector<std::string> characters_;
};

// The compiled matcher gives what the item-by-item matcher gives, pattern
// by pattern and name by name, with each pattern compiled once and matched
// against many names as a directory's entries are.
TEST(NamePatternTest, AgreesWithTheItemByItemMatcher) {
  PatternMaker maker(20261217);
  std::array<int, 3> seen = {};
  int tests = 0;
  for (int round = 0; round < 30000; ++round) {
    maker.NewCharacters();
    const std::string pattern = maker.Pattern();
    const NamePattern compiled(pattern);
    const ItemByItemPattern reference(pattern);
    std::vector<std::string> names = {"", pattern};
    for (int i = 0; i < 14; ++i) names.push_back(maker.Name());
    for (const std::string& name : names) {
      const MatchResult expected = reference.Match(name);
      ASSERT_EQ(compiled.Match(name), expected)
          << "round " << round << ", pattern '" << pattern << "' name '" << name << "'";
      ++seen[static_cast<std::size_t>(expected)];
      ++tests;
    }
  }
  // Each result is common enough that agreement on it means something.
  for (std::size_t kind = 0; kind < seen.size(); ++kind) {
    EXPECT_GT(seen[kind], tests / 20) << "result " << kind << " in " << tests << " tests";
  }
}

TEST(HasWildcardTest, TheFourCharacters) {
  EXPECT_FALSE(HasWildcard("a.txt"));
  EXPECT_FALSE(HasWildcard("a]-^!{}"));
  for (const char* text : {"*", "a?", "x[1]", "a\\b"}) EXPECT_TRUE(HasWildcard(text)) << text;
}

}  // namespace
}  // namespace sumbox::test
