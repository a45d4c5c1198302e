#include "paths/path_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_values.h"

namespace sumbox::test {
namespace {

using Paths = std::vector<std::string>;

TEST(PathListTest, SortsByUnsignedBytesPrefixFirstAndDropsRepeats) {
  PathList list;
  for (const char* path : {"b", "a", "ab", "B", "\xc3\xa9", "a", ".x", "1", "a/b", "ab", "a"}) {
    list.Append(path);
  }
  list.SortAndDropRepeats();
  EXPECT_EQ(ToStrings(list), (Paths{".x", "1", "B", "a", "a/b", "ab", "b", "\xc3\xa9"}));
}

TEST(PathListTest, EntriesJoinAsCleaningWouldHaveThem) {
  PathList list;
  list.AppendEntry(".", "x");
  list.AppendEntry("/", "x");
  list.AppendEntry("/a", "x");
  list.AppendEntry("../a", "x");
  EXPECT_EQ(ToStrings(list), (Paths{"x", "/x", "/a/x", "../a/x"}));
}

TEST(PathListTest, TruncateDropsTheLastPathsAndTheirBytes) {
  PathList list, other;
  list.Append("kept");
  list.Append("dropped");
  list.Append("too");
  list.Truncate(1);
  list.Append("after");
  list.Append("more");
  other.Append("more");
  EXPECT_EQ(ToStrings(list), (Paths{"kept", "after", "more"}));
  EXPECT_STREQ(list[1], "after");
  list.Truncate(7);  // beyond the end: nothing to drop
  EXPECT_EQ(list.size(), 3u);
  list.Swap(other);
  EXPECT_EQ(ToStrings(list), Paths{"more"});
  list.Clear();
  EXPECT_TRUE(list.empty());
}

// The layouts a list may have: the run's own, small chunks numbered by 32-bit
// entries, and small chunks past whose 150th the entries turn 64-bit (for
// ShortPaths() below, after more than one block of entries).
struct LayoutCase {
  const char* title;
  PathListLayout layout;
};
const LayoutCase kLayouts[] = {
    {"the run's own", {}},
    {"chunks of 1 KiB", {.chunk_shift = 10}},
    {"chunks of 1 KiB, 64-bit entries past 150", {.chunk_shift = 10, .narrow_chunks = 150}},
};

// A path longer than a chunk of any layout above.
std::string LongerThanAChunk(char fill) {
  return std::string((std::size_t{1} << PathListLayout().chunk_shift) + 1, fill);
}

// Paths made of pieces that are prefixes of one another and hold bytes from
// 0x7f up, some behind a beginning longer than a small chunk that they
// share, some repeated.
std::vector<std::string> MixedPaths(std::size_t count, unsigned seed) {
  const std::string pieces[] = {"a", "b", "ab", "/", "\x7f", "\x80", "\xc3\xa9", "\xff", "0", "00"};
  const std::string shared = std::string(1100, 's') + "/";
  std::mt19937 random(seed);
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) {
    std::string path = random() % 8 == 0 ? shared : "";
    for (auto n = random() % 6 + 1; n > 0; --n) path += pieces[random() % std::size(pieces)];
    paths.push_back(path);
  }
  return paths;
}

// 40,000 short paths: more than two blocks of entries, over many chunks.
std::vector<std::string> ShortPaths() {
  std::vector<std::string> paths;
  for (int i = 0; i < 40000; ++i) {
    std::string path = "p";
    path += std::to_string(i * 7919 % 40000);
    paths.push_back(path);
  }
  return paths;
}

// Where `list` first differs from `expected`, in a line short enough to read
// when the paths are long or many; empty when they are the same.
std::string FirstDifference(const PathList& list, const Paths& expected) {
  const auto shown = [](std::string_view path) {
    return testing::PrintToString(std::string(path.substr(0, 40))) +
           (path.size() > 40 ? "... (" + std::to_string(path.size()) + " bytes)" : "");
  };
  for (std::size_t i = 0; i < list.size() || i < expected.size(); ++i) {
    if (i >= list.size()) return "path " + std::to_string(i) + " missing: " + shown(expected[i]);
    if (i >= expected.size()) return "path " + std::to_string(i) + " too many: " + shown(list[i]);
    if (list[i] != expected[i]) {
      return "path " + std::to_string(i) + ": " + shown(list[i]) + ", not " + shown(expected[i]);
    }
  }
  return "";
}

PathList ListOf(PathListLayout layout, const Paths& paths) {
  PathList list(layout);
  for (const std::string& path : paths) list.Append(path);
  return list;
}

TEST(PathListTest, KeepsEachPathAcrossChunksAndBlocksOfEntries) {
  Paths paths = ShortPaths();
  // Longer than a chunk, between chunks, and a chunk's worth exactly.
  paths.insert(paths.begin() + 20000, LongerThanAChunk('x'));
  paths.insert(paths.begin() + 20001, std::string(1023, 'y'));
  paths.insert(paths.begin() + 30000,
               std::string((std::size_t{1} << PathListLayout().chunk_shift) - 1, 'z'));
  paths.emplace_back("");
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.title);
    const PathList list = ListOf(layout.layout, paths);
    EXPECT_EQ(FirstDifference(list, paths), "");
  }
}

TEST(PathListTest, SortsAsStringsCompareAndDropsRepeatsAcrossChunks) {
  struct Case {
    const char* title;
    Paths paths;
  };
  Paths all_equal(5000, "same"), shared_long;
  for (int i = 0; i < 12; ++i) shared_long.push_back(LongerThanAChunk('s') + std::to_string(i % 5));
  Paths prefixes;
  for (std::size_t n = 3000; n > 0; --n) prefixes.push_back(std::string(n, '\x80'));
  const Case cases[] = {
      {"mixed", MixedPaths(20000, 1)},
      {"mixed, another draw", MixedPaths(20000, 2)},
      {"one path over and over", std::move(all_equal)},
      {"a beginning longer than a chunk, shared", std::move(shared_long)},
      {"each a proper prefix of the one before", std::move(prefixes)},
      {"short", ShortPaths()},
  };
  for (const Case& c : cases) {
    // std::string compares bytes as unsigned values, a proper prefix first.
    const std::set<std::string> sorted(c.paths.begin(), c.paths.end());
    const Paths expected(sorted.begin(), sorted.end());
    for (const LayoutCase& layout : kLayouts) {
      SCOPED_TRACE(std::string(c.title) + ", " + layout.title);
      PathList list = ListOf(layout.layout, c.paths);
      list.SortAndDropRepeats();
      EXPECT_EQ(FirstDifference(list, expected), "");
    }
  }
}

TEST(PathListTest, TruncateAcrossChunksKeepsTheFirstPaths) {
  Paths paths = ShortPaths();
  paths.insert(paths.begin() + 25000, LongerThanAChunk('x'));
  for (const LayoutCase& layout : kLayouts) {
    // At the start, within the first block, at the long path and just
    // after it, past the 64-bit turn of the last layout, near the end.
    for (const std::size_t count : {0, 1, 100, 16385, 25000, 25001, 30000, 39999}) {
      SCOPED_TRACE(std::string(layout.title) + ", " + std::to_string(count));
      PathList list = ListOf(layout.layout, paths);
      list.Truncate(count);
      EXPECT_EQ(list.size(), count);
      Paths expected(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(count));
      for (const std::string& path : ShortPaths()) {
        list.Append(path + "+");
        expected.push_back(path + "+");
      }
      EXPECT_EQ(FirstDifference(list, expected), "");
    }
  }
}

TEST(PathListTest, SwapTradesListsOfDifferentLayouts) {
  const Paths many = ShortPaths(), few = {"b", "a"};
  PathList own = ListOf({}, few);
  PathList small = ListOf(kLayouts[2].layout, many);
  own.Swap(small);
  EXPECT_EQ(FirstDifference(own, many), "");
  EXPECT_EQ(ToStrings(small), few);
  own.Append("after");
  small.SortAndDropRepeats();
  EXPECT_STREQ(own[many.size()], "after");
  EXPECT_EQ(ToStrings(small), (Paths{"a", "b"}));
  own.Clear();
  EXPECT_TRUE(own.empty());
  own.Append("again");
  EXPECT_EQ(ToStrings(own), Paths{"again"});
}

}  // namespace
}  // namespace sumbox::test
