// The characters one bracket expression accepts, compiled once from its items
// so that testing a character never goes through them one by one: a bitmap
// look-up for the code points below 256, and for the others a bisection over
// sorted, disjoint ranges.  Negation is folded into both once.  Pure.
#ifndef SUMBOX_EXPANSION_BRACKET_SET_H_
#define SUMBOX_EXPANSION_BRACKET_SET_H_

#include <array>
#include <cstdint>
#include <vector>

namespace sumbox {

class BracketSet {
 public:
  // One item: the code points lo..hi inclusive; none at all when lo > hi.
  struct Range {
    char32_t lo, hi;
  };

  // Adds one item; items may come in any order, repeat, overlap, touch or be
  // reversed.  What an item covers below 256 is marked at once, in O(1).
  void Add(Range item);
  // Called once, after the last Add and before the first Accepts: sorts and
  // joins what the items cover from 256 up, in O(n log n) for n such items,
  // and folds in the negation.
  void Finish(bool negated);

  // Whether the bracket accepts `c`: covered by an item, or by none when
  // negated.
  bool Accepts(char32_t c) const {
    if (c < kBitmapSize) return ((bitmap_[c / 64] >> (c % 64)) & 1) != 0;
    if (c == kReplacement) return accepts_replacement_;
    return AcceptsAbove(c);
  }

 private:
  static constexpr char32_t kBitmapSize = 256;
  // What a name's byte that begins no well-formed sequence is tested as:
  // every other byte when a star steps through multibyte characters.
  static constexpr char32_t kReplacement = 0xFFFD;

  bool AcceptsAbove(char32_t c) const;

  std::array<std::uint64_t, kBitmapSize / 64> bitmap_ = {};
  std::vector<Range> above_;  // sorted, disjoint and apart; all at or above kBitmapSize
  bool accepts_replacement_ = false;
};

}  // namespace sumbox

#endif  // SUMBOX_EXPANSION_BRACKET_SET_H_
