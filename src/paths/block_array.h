// An array of plain values that grows a block at a time.  What it holds is
// never copied as it grows, so its peak is its size and one block, where a
// doubling vector's is its old and its new buffer together.
#ifndef SUMBOX_PATHS_BLOCK_ARRAY_H_
#define SUMBOX_PATHS_BLOCK_ARRAY_H_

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
    if (size_ == blocks_.size() * kBlockSize) AddBlock();
    (*this)[size_++] = value;
  }
  // Keeps the first `count` values, freeing the blocks past them; or, for a
  // larger `count`, makes room up to it, the new values unset until written.
  void Resize(std::size_t count) {
    const std::size_t blocks = (count + kMask) >> kBlockShift;
    if (blocks < blocks_.size()) blocks_.resize(blocks);
    while (blocks_.size() < blocks) AddBlock();
    size_ = count;
  }
  void Swap(BlockArray& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(size_, other.size_);
  }

 private:
  static constexpr std::size_t kMask = kBlockSize - 1;

  // Its values are left unset: the pages of a block count for memory only
  // once written.
  void AddBlock() { blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlockSize)); }

  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace sumbox

#endif  // SUMBOX_PATHS_BLOCK_ARRAY_H_
