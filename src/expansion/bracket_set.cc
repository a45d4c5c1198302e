#include "expansion/bracket_set.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace sumbox {

namespace {

using Range = BracketSet::Range;

constexpr char32_t kLast = std::numeric_limits<char32_t>::max();

// Sorts `ranges` by their first code point and joins those that overlap or
// touch, so that what is left is disjoint with a gap between any two.
void SortAndJoin(std::vector<Range>* ranges) {
  std::sort(ranges->begin(), ranges->end(),
            [](const Range& a, const Range& b) { return a.lo < b.lo; });
  std::size_t kept = 0;
  for (const Range& range : *ranges) {
    if (kept > 0) {
      Range& last = (*ranges)[kept - 1];
      // range.lo >= last.lo: it joins when it starts inside `last` or just after it.
      if (range.lo <= last.hi || range.lo - last.hi == 1) {
        last.hi = std::max(last.hi, range.hi);
        continue;
      }
    }
    (*ranges)[kept++] = range;
  }
  ranges->resize(kept);
}

// The code points from `first` up that `ranges` (sorted, disjoint, none
// below `first`) leave out.
std::vector<Range> Complement(const std::vector<Range>& ranges, char32_t first) {
  std::vector<Range> gaps;
  gaps.reserve(ranges.size() + 1);
  char32_t from = first;  // the lowest code point not yet passed
  for (const Range& range : ranges) {
    if (range.lo > from) gaps.push_back({from, range.lo - 1});
    if (range.hi == kLast) return gaps;
    from = range.hi + 1;
  }
  gaps.push_back({from, kLast});
  return gaps;
}

}  // namespace

void BracketSet::Add(Range item) {
  if (item.lo > item.hi) return;  // reversed: covers nothing
  if (item.lo < kBitmapSize) {
    // lo..hi within the bitmap, marked a word at a time.
    const char32_t lo = item.lo;
    const char32_t hi = std::min<char32_t>(item.hi, kBitmapSize - 1);
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    for (char32_t word = lo / 64; word <= hi / 64; ++word) {
      const char32_t from = word == lo / 64 ? lo % 64 : 0;
      const char32_t to = word == hi / 64 ? hi % 64 : 63;
      bitmap_[word] |= (kAll >> (63 - to)) & (kAll << from);
    }
  }
  if (item.hi >= kBitmapSize) above_.push_back({std::max<char32_t>(item.lo, kBitmapSize), item.hi});
}

void BracketSet::Finish(bool negated) {
  SortAndJoin(&above_);
  if (negated) {
    for (std::uint64_t& word : bitmap_) word = ~word;
    above_ = Complement(above_, kBitmapSize);
  }
  above_.shrink_to_fit();
}

bool BracketSet::AcceptsAbove(char32_t c) const {
  // Only the first range that does not end below `c` can hold it.
  const auto it = std::partition_point(above_.begin(), above_.end(),
                                       [c](const Range& range) { return range.hi < c; });
  return it != above_.end() && it->lo <= c;
}

}  // namespace sumbox
