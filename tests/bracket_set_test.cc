#include "expansion/bracket_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace sumbox::test {
namespace {

using Range = BracketSet::Range;

constexpr char32_t kTop = std::numeric_limits<char32_t>::max();

std::string CodePoint(char32_t c) {
  std::ostringstream text;
  text << "U+" << std::hex << std::uppercase << std::setw(4) << std::setfill('0')
       << static_cast<std::uint32_t>(c);
  return text.str();
}

BracketSet Compiled(const std::vector<Range>& items, bool negated) {
  BracketSet set;
  for (const Range& item : items) set.Add(item);
  set.Finish(negated);
  return set;
}

// What a bracket accepts by the rule itself: each item tried in turn.
bool AcceptsByEachItem(const std::vector<Range>& items, bool negated, char32_t c) {
  const bool covered =
      std::any_of(items.begin(), items.end(), [c](Range r) { return r.lo <= c && c <= r.hi; });
  return covered != negated;
}

TEST(BracketSetTest, Table) {
  const struct {
    std::vector<Range> items;
    bool negated;
    char32_t c;
    bool expected;
  } cases[] = {
      // Ranges that touch are joined; a gap of one code point keeps them apart.
      {{{0x100, 0x102}, {0x103, 0x105}}, false, 0x103, true},
      {{{0x100, 0x102}, {0x104, 0x105}}, false, 0x103, false},
      {{{0x100, 0x102}, {0x104, 0x105}}, true, 0x103, true},
      {{{'a', 'c'}, {'e', 'f'}}, false, 'd', false},
      // A range inside another, and out of order, leaves the outer one whole.
      {{{0x100, 0x1FF}, {0x120, 0x130}}, false, 0x150, true},
      {{{0x120, 0x130}, {0x100, 0x1FF}}, false, 0x1FF, true},
      {{{'a', 'z'}, {'c', 'c'}}, false, 'q', true},
      // One range across the end of the bitmap, at U+00FF / U+0100.
      {{{0xFE, 0x101}}, false, 0xFD, false},
      {{{0xFE, 0x101}}, false, 0xFF, true},
      {{{0xFE, 0x101}}, false, 0x100, true},
      {{{0xFE, 0x101}}, false, 0x102, false},
      {{{0xFE, 0x101}}, true, 0xFF, false},
      {{{0xFE, 0x101}}, true, 0x100, false},
      {{{0xFE, 0x101}}, true, 0x102, true},
      {{{0xFE, 0x101}}, true, 0xFD, true},
      {{{0xFF, 0x100}}, false, 0x100, true},
      {{{0xFF, 0x100}}, false, 0xFF, true},
      {{{0x100, 0x100}}, false, 0xFF, false},
      // The bitmap's words meet at 64, 128 and 192.
      {{{63, 64}}, false, 62, false},
      {{{63, 64}}, false, 64, true},
      {{{63, 64}}, false, 65, false},
      {{{0, 255}}, false, 191, true},
      {{{0, 255}}, true, 192, false},
      // U+FFFD, which stands for a byte that begins no well-formed sequence.
      {{{0xFFFC, 0xFFFE}}, false, 0xFFFD, true},
      {{{0xFFFE, 0x10FFFF}}, false, 0xFFFD, false},
      {{{0xFFFE, 0x10FFFF}}, true, 0xFFFD, true},
      // The top of Unicode and of char32_t.
      {{{0x10FFFF, 0x10FFFF}}, false, 0x10FFFF, true},
      {{{0x10FFFF, 0x10FFFF}}, false, 0x10FFFE, false},
      {{{0x10FFFF, 0x10FFFF}}, false, 0x110000, false},
      {{{0x10FFFF, 0x10FFFF}}, true, 0x110000, true},
      {{{0x100, kTop}}, true, 0xFF, true},
      {{{0x100, kTop}}, true, kTop, false},
      {{{kTop, kTop}}, true, kTop - 1, true},
      {{{kTop, kTop}}, false, kTop, true},
      // A reversed range covers nothing, and nothing at all negated covers all.
      {{{'z', 'a'}}, false, 'q', false},
      {{{'z', 'a'}}, true, 'q', true},
      {{{0x200, 0x100}}, false, 0x150, false},
      {{{0x200, 0x100}}, true, 0x150, true},
      {{}, false, 'a', false},
      {{}, true, 0x150, true},
      // Repeated items.
      {{{'a', 'a'}, {'a', 'a'}, {'a', 'a'}}, false, 'a', true},
      {{{0x300, 0x300}, {0x300, 0x300}}, true, 0x300, false},
  };
  for (const auto& c : cases) {
    std::ostringstream items;
    for (const Range& r : c.items) items << " " << CodePoint(r.lo) << ".." << CodePoint(r.hi);
    EXPECT_EQ(Compiled(c.items, c.negated).Accepts(c.c), c.expected)
        << "items" << items.str() << (c.negated ? " negated" : "") << ", " << CodePoint(c.c);
    EXPECT_EQ(AcceptsByEachItem(c.items, c.negated, c.c), c.expected) << "the table itself";
  }
}

// Random items near the edges that the compiled form has, each set probed
// there and at each item's ends and their neighbours.
TEST(BracketSetTest, AgreesWithEachItemTriedInTurn) {
  const std::vector<char32_t> edges = {
      0,      1,      63,      64,       127,      128,      191,      192,    254,
      255,    256,    257,     0x7FF,    0x800,    0xD7FF,   0xE000,   0xFFFC, 0xFFFD,
      0xFFFE, 0xFFFF, 0x10000, 0x10FFFE, 0x10FFFF, 0x110000, kTop - 1, kTop};
  std::mt19937 random(20261217);  // NOLINT(cert-msc32-c,cert-msc51-cpp): repeatable on failure
  const auto near_edge = [&] {
    const char32_t edge = edges[random() % edges.size()];
    const int shift = static_cast<int>(random() % 7) - 3;
    if (shift < 0 && edge < static_cast<char32_t>(-shift)) return edge;
    if (shift > 0 && kTop - edge < static_cast<char32_t>(shift)) return edge;
    return static_cast<char32_t>(edge + shift);
  };
  for (int round = 0; round < 4000; ++round) {
    const std::size_t count = round % 10 == 0 ? 200 : random() % 8;
    std::vector<Range> items;
    for (std::size_t i = 0; i < count; ++i) {
      const char32_t lo = near_edge();
      // Mostly single characters and short ranges, some reversed, some long.
      const unsigned kind = random() % 4;
      char32_t hi = kind == 0 ? lo : kind == 1 ? near_edge() : lo + random() % 4;
      if (hi < lo && kind >= 2) hi = kTop;  // wrapped past the top
      items.push_back({lo, hi});
    }
    std::vector<char32_t> probes = edges;
    for (const Range& r : items) {
      for (char32_t end : {r.lo, r.hi}) {
        probes.push_back(end);
        if (end > 0) probes.push_back(end - 1);
        if (end < kTop) probes.push_back(end + 1);
      }
    }
    for (bool negated : {false, true}) {
      const BracketSet set = Compiled(items, negated);
      for (char32_t c : probes) {
        ASSERT_EQ(set.Accepts(c), AcceptsByEachItem(items, negated, c))
            << "round " << round << ", " << CodePoint(c) << (negated ? " negated" : "");
      }
    }
  }
}

// 100,000 items, every third code point from U+0100, in a shuffled order:
// as many disjoint ranges, found by bisection.
TEST(BracketSetTest, HundredThousandItems) {
  constexpr char32_t kFirst = 0x100;
  constexpr char32_t kCount = 100000;
  std::vector<Range> items;
  for (char32_t i = 0; i < kCount; ++i) items.push_back({kFirst + 3 * i, kFirst + 3 * i});
  std::mt19937 random(20261217);  // NOLINT(cert-msc32-c,cert-msc51-cpp): repeatable on failure
  std::shuffle(items.begin(), items.end(), random);
  const BracketSet set = Compiled(items, false);
  const BracketSet negated = Compiled(items, true);
  const auto covered = [&](char32_t c) {
    return c >= kFirst && c < kFirst + 3 * kCount && (c - kFirst) % 3 == 0;
  };
  for (char32_t c = 0; c < kFirst + 3 * kCount + 10; c += c < 0x1000 ? 1 : 97) {
    ASSERT_EQ(set.Accepts(c), covered(c)) << CodePoint(c);
    ASSERT_EQ(negated.Accepts(c), !covered(c)) << CodePoint(c);
  }
  constexpr char32_t kLastItem = kFirst + 3 * (kCount - 1);
  for (const char32_t c : std::vector<char32_t>{kLastItem, kLastItem + 1, kTop}) {
    EXPECT_EQ(set.Accepts(c), covered(c)) << CodePoint(c);
    EXPECT_EQ(negated.Accepts(c), !covered(c)) << CodePoint(c);
  }
}

}  // namespace
}  // namespace sumbox::test
