// Sorting NUL-terminated paths in ascending byte order, by one byte at a
// time (multikey quicksort).  Each step takes a run of paths that share their
// first `depth` bytes and splits it, by the byte at `depth`, into the paths
// whose byte is below, equal to and above a pivot's; the equal ones go on at
// the next byte.  So a byte is read once a step and a beginning the paths
// share is passed once, where comparing whole paths reads it again at every
// comparison.  Sorting moves only the entries, and needs no memory but a
// short list of the runs still to split.
#ifndef SUMBOX_PATHS_BYTE_SORT_H_
#define SUMBOX_PATHS_BYTE_SORT_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace sumbox {

// Sorts `entries` (size() and operator[], by reference) by the paths that
// `path_of(entry)` gives: bytes as unsigned values, a proper prefix first.
template <typename Entries, typename PathOf>
void SortByBytes(Entries& entries, const PathOf& path_of) {
  // Runs shorter than this are sorted by insertion, comparing from `depth`.
  constexpr std::size_t kInsertionBelow = 12;
  struct Run {
    std::size_t begin, end, depth;
    std::size_t size() const { return end - begin; }
  };
  const auto byte_at = [&](std::size_t index, std::size_t depth) {
    return static_cast<unsigned char>(path_of(entries[index])[depth]);
  };

  std::vector<Run> pending;
  if (entries.size() > 1) pending.push_back({0, entries.size(), 0});
  while (!pending.empty()) {
    Run run = pending.back();
    pending.pop_back();
    for (;;) {
      if (run.size() < kInsertionBelow) {
        for (std::size_t i = run.begin + 1; i < run.end; ++i) {
          const auto entry = entries[i];
          const char* const path = path_of(entry) + run.depth;
          std::size_t j = i;
          for (; j > run.begin && std::strcmp(path_of(entries[j - 1]) + run.depth, path) > 0; --j) {
            entries[j] = entries[j - 1];
          }
          entries[j] = entry;
        }
        break;
      }
      // The median of three bytes as the pivot; it is one of the run's, so
      // each step leaves it out of the runs below and above.
      const unsigned first = byte_at(run.begin, run.depth);
      const unsigned middle = byte_at(run.begin + run.size() / 2, run.depth);
      const unsigned last = byte_at(run.end - 1, run.depth);
      const unsigned pivot =
          std::max(std::min(first, middle), std::min(std::max(first, middle), last));
      std::size_t below = run.begin, above = run.end;
      for (std::size_t i = run.begin; i < above;) {
        const unsigned byte = byte_at(i, run.depth);
        if (byte < pivot) {
          std::swap(entries[below++], entries[i++]);
        } else if (byte > pivot) {
          std::swap(entries[i], entries[--above]);
        } else {
          ++i;
        }
      }
      Run equal{below, above, run.depth + 1};
      if (pivot == 0) {
        equal.end = equal.begin;  // the same path, every one: nothing to sort
      } else if (equal.size() == run.size()) {
        // All share the byte: skip at once to the first byte where any of
        // them differs from the first, so a long shared beginning costs one
        // read of each path rather than one step a byte.
        const char* const lead = path_of(entries[run.begin]);
        std::size_t common = std::strlen(lead);
        for (std::size_t i = run.begin + 1; i < run.end && common > equal.depth; ++i) {
          const char* const path = path_of(entries[i]);
          std::size_t k = equal.depth;
          while (k < common && path[k] == lead[k]) ++k;
          common = k;
        }
        equal.depth = common;
      }
      // Go on with the smallest run that still needs sorting and keep the
      // others for later, so that at most two runs wait for each halving.
      Run parts[] = {{run.begin, below, run.depth}, equal, {above, run.end, run.depth}};
      std::sort(std::begin(parts), std::end(parts),
                [](const Run& a, const Run& b) { return a.size() > b.size(); });
      const auto unsorted = static_cast<std::size_t>(std::count_if(
          std::begin(parts), std::end(parts), [](const Run& part) { return part.size() > 1; }));
      if (unsorted == 0) break;
      for (std::size_t i = 0; i + 1 < unsorted; ++i) pending.push_back(parts[i]);
      run = parts[unsorted - 1];
    }
  }
}

}  // namespace sumbox

#endif  // SUMBOX_PATHS_BYTE_SORT_H_
