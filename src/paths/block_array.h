// An array of plain values that grows a block at a time.  Only the first
// block is copied as it grows: it doubles from a few hundred values to a
// full block, so that a short array asks for little.  The blocks after it
// come at full size and never move, so the peak is the size and one block,
// where a doubling vector's is its old and its new buffer together.
#ifndef SUMBOX_PATHS_BLOCK_ARRAY_H_
#define SUMBOX_PATHS_BLOCK_ARRAY_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace sumbox {

template <typename T>
class BlockArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  using Value = T;
  // 16384 values a block: 64 KiB of 32-bit values.
  static constexpr std::size_t kBlockShift = 14;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;
  // Where the first block starts from: 1 KiB of 32-bit values.
  static constexpr std::size_t kFirstBlockSize = 256;

  BlockArray() = default;
  BlockArray(BlockArray&& other) noexcept { Swap(other); }
  // What `other` held becomes this one's, and what this one held goes with
  // `taken` when it ends.
  BlockArray& operator=(BlockArray&& other) noexcept {
    BlockArray taken;
    taken.Swap(other);
    taken.Swap(*this);
    return *this;
  }
  ~BlockArray() = default;
  BlockArray(const BlockArray&) = delete;
  BlockArray& operator=(const BlockArray&) = delete;

  std::size_t size() const { return size_; }
  T& operator[](std::size_t index) { return blocks_[index >> kBlockShift][index & kMask]; }
  const T& operator[](std::size_t index) const {
    return blocks_[index >> kBlockShift][index & kMask];
  }

  void Append(T value) {
    if (size_ == Capacity()) Grow(size_ + 1);
    (*this)[size_++] = value;
  }
  // Keeps the first `count` values, freeing the blocks past them; or, for a
  // larger `count`, makes room up to it, the new values unset until written.
  void Resize(std::size_t count) {
    const std::size_t blocks = (count + kMask) >> kBlockShift;
    if (blocks < blocks_.size()) blocks_.resize(blocks);
    if (blocks_.empty()) first_capacity_ = 0;
    if (count > Capacity()) Grow(count);
    size_ = count;
  }
  void Swap(BlockArray& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(size_, other.size_);
    std::swap(first_capacity_, other.first_capacity_);
  }

 private:
  static constexpr std::size_t kMask = kBlockSize - 1;

  // Every block but the first is full, whenever there is more than one.
  std::size_t Capacity() const {
    return blocks_.empty() ? 0 : first_capacity_ + (blocks_.size() - 1) * kBlockSize;
  }
  // Makes room for `count` values: the first block doubled until it holds
  // them or is full, then full blocks.  New values are left unset: the pages
  // of a block count for memory only once written.
  void Grow(std::size_t count) {
    if (first_capacity_ < kBlockSize) {
      std::size_t capacity = std::max(kFirstBlockSize, 2 * first_capacity_);
      while (capacity < count && capacity < kBlockSize) capacity *= 2;
      capacity = std::min(capacity, kBlockSize);
      auto first = std::make_unique_for_overwrite<T[]>(capacity);
      if (blocks_.empty()) {
        blocks_.push_back(std::move(first));
      } else {
        std::copy_n(blocks_[0].get(), size_, first.get());
        blocks_[0] = std::move(first);
      }
      first_capacity_ = capacity;
    }
    while (Capacity() < count) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlockSize));
  }

  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
  std::size_t first_capacity_ = 0;  // how many values blocks_[0] holds
};

}  // namespace sumbox

#endif  // SUMBOX_PATHS_BLOCK_ARRAY_H_
