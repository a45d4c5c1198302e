#include "paths/block_array.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sumbox::test {
namespace {

using Array = BlockArray<std::uint32_t>;
constexpr std::size_t kFirst = Array::kFirstBlockSize;
constexpr std::size_t kBlock = Array::kBlockSize;

// The value each test writes at `index`, distinct from its neighbours' and
// from what a copy off by one would leave.
std::uint32_t ValueAt(std::size_t index) { return static_cast<std::uint32_t>(index * 7 + 3); }

// Where `array` first differs from ValueAt, or "" when it holds exactly the
// values 0 .. size - 1.
std::string FirstWrong(const Array& array, std::size_t size) {
  if (array.size() != size) return "size " + std::to_string(array.size());
  for (std::size_t i = 0; i < size; ++i) {
    if (array[i] != ValueAt(i)) return "value " + std::to_string(i);
  }
  return "";
}

void AppendUpTo(Array* array, std::size_t size) {
  for (std::size_t i = array->size(); i < size; ++i) array->Append(ValueAt(i));
}

// Each size lies where the first block is full at one of its capacities,
// just past it, or where the full-size blocks begin and turn.
TEST(BlockArrayTest, AppendedValuesStayAsTheFirstBlockGrowsAndBlocksFollow) {
  for (const std::size_t size :
       {std::size_t{1}, kFirst, kFirst + 1, 2 * kFirst + 1, kBlock, kBlock + 1, 2 * kBlock + 1}) {
    SCOPED_TRACE(size);
    Array array;
    AppendUpTo(&array, size);
    EXPECT_EQ(FirstWrong(array, size), "");
  }
}

TEST(BlockArrayTest, ResizingKeepsTheFirstValuesAndMakesRoomAgain) {
  struct Case {
    std::size_t from, down_to, up_to;
  };
  const Case cases[] = {
      {3 * kBlock, kFirst + 5, 2 * kBlock + 7},  // back into the first block, out again
      {3 * kBlock, 0, kFirst + 1},               // everything freed, then a first block anew
      {kFirst + 1, kFirst + 1, kBlock + 1},      // a first block part-grown, to full blocks
      {0, 0, 2 * kBlock},                        // room made at once, in a single step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.down_to) + " " +
                 std::to_string(c.up_to));
    Array array;
    AppendUpTo(&array, c.from);
    array.Resize(c.down_to);
    EXPECT_EQ(FirstWrong(array, c.down_to), "");
    // Room made by Resize is written in place, the rest appended.
    const std::size_t middle = c.down_to + (c.up_to - c.down_to) / 2;
    array.Resize(middle);
    for (std::size_t i = c.down_to; i < middle; ++i) array[i] = ValueAt(i);
    AppendUpTo(&array, c.up_to);
    EXPECT_EQ(FirstWrong(array, c.up_to), "");
  }
}

TEST(BlockArrayTest, SwapAndMoveTradeWhatIsHeld) {
  Array small, large;
  AppendUpTo(&small, kFirst + 1);
  AppendUpTo(&large, kBlock + 1);
  small.Swap(large);
  EXPECT_EQ(FirstWrong(small, kBlock + 1), "");
  EXPECT_EQ(FirstWrong(large, kFirst + 1), "");
  // Each goes on growing from what it was handed.
  AppendUpTo(&large, 2 * kFirst + 1);
  EXPECT_EQ(FirstWrong(large, 2 * kFirst + 1), "");
  Array moved = std::move(small);
  AppendUpTo(&moved, 2 * kBlock);
  EXPECT_EQ(FirstWrong(moved, 2 * kBlock), "");
}

}  // namespace
}  // namespace sumbox::test
