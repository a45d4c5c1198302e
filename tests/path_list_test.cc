#include "paths/path_list.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace sumbox::test
