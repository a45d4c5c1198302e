#include "expansion/bracket_set.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace sumbox {

namespace {

using Range = BracketSet::Range;

constexpr char32_t kLast = std::numeric_limits<char32_t>::max();

// Widens `*last` to take in `range` when `range` starts inside it or just
// after it; false, changing nothing, otherwise.
bool Join(Range* last, const Range& range) {
  if (range.lo < last->lo || (range.lo > last->hi && range.lo - last->hi != 1)) return false;
  last->hi = std::max(last->hi, range.hi);
  return true;
}

// Sorts `ranges` by their first code point and joins those that overlap or
// touch, so that what is left is disjoint with a gap between any two.
void SortAndJoin(std::vector<Range>* ranges) {
  const auto by_first = [](const Range& a, const Range& b) { return a.lo < b.lo; };
  if (!std::is_sorted(ranges->begin(), ranges->end(), by_first)) {
    std::sort(ranges->begin(), ranges->end(), by_first);
  }
  std::size_t kept = 0;
  for (const Range& range : *ranges) {
    if (kept == 0 || !Join(&(*ranges)[kept - 1], range)) (*ranges)[kept++] = range;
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
  if (item.hi >= kBitmapSize) {
    const Range above = {std::max<char32_t>(item.lo, kBitmapSize), item.hi};
    // Repeated items, and items in ascending order that touch, join as they come.
    if (above_.empty() || !Join(&above_.back(), above)) above_.push_back(above);
  }
}

void BracketSet::Finish(bool negated) {
  SortAndJoin(&above_);
  if (negated) {
    for (std::uint64_t& word : bitmap_) word = ~word;
    above_ = Complement(above_, kBitmapSize);
  }
  // Growing by doubling leaves up to half of the list unused; only when
  // joining freed much more than that is a smaller copy worth making.
  if (above_.capacity() > 4 * above_.size()) above_.shrink_to_fit();
  accepts_replacement_ = AcceptsAbove(kReplacement);
}

bool BracketSet::AcceptsAbove(char32_t c) const {
  // Only the first range that does not end below `c` can hold it.
  const auto it = std::partition_point(above_.begin(), above_.end(),
                                       [c](const Range& range) { return range.hi < c; });
  return it != above_.end() && it->lo <= c;
}

}  // namespace sumbox
