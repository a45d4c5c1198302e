// The characters one bracket expression accepts, compiled once from its items
// so that testing a character costs the same whatever their number: a bitmap
// for the code points below 256, and sorted, disjoint ranges searched by
// bisection for the others.  Negation is folded into both when compiling.
// Pure.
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

  // `items` in any order; they may repeat, overlap, touch or be reversed.
  // Takes O(n log n) for n items, and O(1) for each one below 256.
  BracketSet(std::vector<Range> items, bool negated);

  // Whether the bracket accepts `c`: covered by an item, or by none when
  // negated.
  bool Accepts(char32_t c) const {
    if (c < kBitmapSize) return ((bitmap_[c / 64] >> (c % 64)) & 1) != 0;
    return AcceptsAbove(c);
  }

 private:
  static constexpr char32_t kBitmapSize = 256;

  bool AcceptsAbove(char32_t c) const;

  std::array<std::uint64_t, kBitmapSize / 64> bitmap_ = {};
  std::vector<Range> above_;  // sorted, disjoint and apart; all at or above kBitmapSize
};

}  // namespace sumbox

#endif  // SUMBOX_EXPANSION_BRACKET_SET_H_
