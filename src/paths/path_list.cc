#include "paths/path_list.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "paths/byte_sort.h"

namespace sumbox {
namespace {

// Sorts `entries`, the list's entries of either width, by the paths they
// stand for and keeps one of each run of equal paths.  The entries move; the
// text stays put.
template <typename Entries, typename PathOf>
void SortAndDropRepeatsOf(Entries& entries, const PathOf& path_of) {
  SortByBytes(entries, path_of);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (kept == 0 || std::strcmp(path_of(entries[i]), path_of(entries[kept - 1])) != 0) {
      entries[kept++] = entries[i];
    }
  }
  entries.Resize(kept);
}

}  // namespace

void PathList::AppendEntry(std::string_view clean_dir, std::string_view name) {
  if (clean_dir == ".") return Put({name});
  if (clean_dir == "/") return Put({clean_dir, name});
  Put({clean_dir, "/", name});
}

void PathList::Put(std::initializer_list<std::string_view> pieces) {
  std::size_t bytes = 1;
  for (const std::string_view piece : pieces) bytes += piece.size();
  char* at = Reserve(bytes);
  for (const std::string_view piece : pieces) at = std::copy(piece.begin(), piece.end(), at);
  *at = '\0';
}

char* PathList::Reserve(std::size_t bytes) {
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().size < bytes) {
    if (!wide_entries_ && chunks_.size() == layout_.narrow_chunks) Widen();
    // The first chunks grow from 4 KiB to the full size, so that a short
    // list asks for little; a path longer than a chunk fills one of its own.
    const std::size_t full = std::size_t{1} << layout_.chunk_shift;
    const std::size_t growing = std::size_t{4096} << std::min<std::size_t>(chunks_.size(), 16);
    const std::size_t capacity = std::max(std::min(full, growing), bytes);
    chunks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
  }
  Chunk& chunk = chunks_.back();
  const std::uint64_t entry =
      (std::uint64_t{chunks_.size() - 1} << layout_.chunk_shift) | chunk.size;
  WithEntries([entry](auto& entries) {
    entries.Append(static_cast<typename std::decay_t<decltype(entries)>::Value>(entry));
  });
  char* const at = chunk.bytes.get() + chunk.size;
  chunk.size += bytes;
  return at;
}

void PathList::Widen() {
  const std::size_t count = narrow_.size();
  wide_.Resize(count);
  // From the last block down, each 32-bit block freed once copied, so that
  // the entries are never held whole at both widths.
  for (std::size_t end = count; end > 0;) {
    const std::size_t begin = (end - 1) & ~(BlockArray<std::uint32_t>::kBlockSize - 1);
    for (std::size_t i = begin; i < end; ++i) wide_[i] = narrow_[i];
    narrow_.Resize(begin);
    end = begin;
  }
  wide_entries_ = true;
}

void PathList::Truncate(std::size_t count) {
  if (count >= size()) return;
  // Until sorted, the entries follow the text chunk by chunk, so the text
  // from the first path dropped on is exactly the text of the dropped paths.
  const auto [chunk, offset] = PlaceOf(EntryAt(count));
  WithEntries([count](auto& entries) { entries.Resize(count); });
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(offset == 0 ? chunk : chunk + 1),
                chunks_.end());
  if (offset != 0) chunks_.back().size = offset;
}

void PathList::Clear() {
  chunks_.clear();
  narrow_.Resize(0);
  wide_.Resize(0);
  wide_entries_ = false;
}

void PathList::Swap(PathList& other) noexcept {
  std::swap(layout_, other.layout_);
  chunks_.swap(other.chunks_);
  narrow_.Swap(other.narrow_);
  wide_.Swap(other.wide_);
  std::swap(wide_entries_, other.wide_entries_);
}

void PathList::SortAndDropRepeats() {
  const auto path_of = [this](std::uint64_t entry) { return PathAt(entry); };
  WithEntries([&path_of](auto& entries) { SortAndDropRepeatsOf(entries, path_of); });
}

}  // namespace sumbox
