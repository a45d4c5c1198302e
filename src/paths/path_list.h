// A list of paths kept end to end in chunks of text, each ended by a NUL
// byte, and found through one 32-bit entry each, so that a million of them
// cost little more than their text.  An allocation that fails (std::bad_alloc,
// which ends the run) leaves a list fit only to be destroyed.
#ifndef SUMBOX_PATHS_PATH_LIST_H_
#define SUMBOX_PATHS_PATH_LIST_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "paths/block_array.h"

namespace sumbox {

// How a PathList cuts its text and sizes its entries.  The default is what
// the run uses; tests pick small chunks to reach their edges cheaply.
struct PathListLayout {
  // Chunks of 2^chunk_shift bytes: an entry keeps a path's offset in its
  // chunk in its low chunk_shift bits, the chunk's number above them.
  unsigned chunk_shift = 20;
  // How many chunks 32-bit entries can number, at most 2^(32 - chunk_shift);
  // a list of more chunks turns to 64-bit entries.
  std::size_t narrow_chunks = std::size_t{1} << (32 - chunk_shift);
};

class PathList {
 public:
  PathList() = default;
  explicit PathList(PathListLayout layout) : layout_(layout) {}

  std::size_t size() const { return wide_entries_ ? wide_.size() : narrow_.size(); }
  bool empty() const { return size() == 0; }
  // The path at `index`, NUL-terminated.
  const char* operator[](std::size_t index) const { return PathAt(EntryAt(index)); }

  // Appends `path`, which holds no NUL byte.
  void Append(std::string_view path) { Put({path}); }
  // Appends what lexical cleaning makes of `clean_dir` + "/" + `name`, when
  // `clean_dir` is clean already and `name` is a directory entry (never "",
  // "." or "..", never holding "/").
  void AppendEntry(std::string_view clean_dir, std::string_view name);
  // Drops the paths from `count` on; only before SortAndDropRepeats().
  void Truncate(std::size_t count);
  void Clear();
  void Swap(PathList& other) noexcept;

  // Sorts the paths in ascending byte order (bytes as unsigned values, a
  // proper prefix first) and keeps one of each run of equal paths.
  void SortAndDropRepeats();

 private:
  struct Chunk {
    // Never written past `size`: the rest costs address space, not memory.
    std::unique_ptr<char[]> bytes;
    std::size_t size;
    std::size_t capacity;
  };

  // Where an entry's path begins.
  struct Place {
    std::size_t chunk;
    std::size_t offset;
  };
  Place PlaceOf(std::uint64_t entry) const {
    return {static_cast<std::size_t>(entry >> layout_.chunk_shift),
            static_cast<std::size_t>(entry & ((std::uint64_t{1} << layout_.chunk_shift) - 1))};
  }
  std::uint64_t EntryAt(std::size_t index) const {
    return wide_entries_ ? wide_[index] : narrow_[index];
  }
  // Does `act` to the entries, of whichever width they are.
  template <typename Act>
  void WithEntries(const Act& act) {
    if (wide_entries_) {
      act(wide_);
    } else {
      act(narrow_);
    }
  }
  const char* PathAt(std::uint64_t entry) const {
    const Place place = PlaceOf(entry);
    return chunks_[place.chunk].bytes.get() + place.offset;
  }
  // Appends one path made of `pieces` in turn and its NUL.
  void Put(std::initializer_list<std::string_view> pieces);
  // Room at the end for `bytes` of text, in the last chunk or a new one, with
  // its entry recorded.
  char* Reserve(std::size_t bytes);
  // Turns the entries to 64 bits, freeing the 32-bit ones as it goes.
  void Widen();

  PathListLayout layout_;
  // Filled one after another: only the last takes new paths.
  std::vector<Chunk> chunks_;
  // The entries: 32-bit while every chunk's number fits beside an offset,
  // 64-bit after.
  BlockArray<std::uint32_t> narrow_;
  BlockArray<std::uint64_t> wide_;
  bool wide_entries_ = false;
};

}  // namespace sumbox

#endif  // SUMBOX_PATHS_PATH_LIST_H_
