/*
 * Checks CleanPath against a table of inputs and the cleaned forms expected of them.
 */
#include "text/path_clean.h"

#include <gtest/gtest.h>

namespace sumbox::test {
namespace {

TEST(CleanPathTest, Table) {
  // Each row follows the same rules: repeated slashes and "." go, ".." drops the name before it, a
  // leading ".." stays in a relative path but goes at the root, and an empty result becomes ".".
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a//b/./c/", "a/b/c"},
      {"a/../../b", "../b"},
      {"/a/../..", "/"},
      {"./", "."},
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"..", ".."},
      {"../..", "../.."},
      {"../../a/..", "../.."},
      {"a/..", "."},
      {"a/b/..", "a"},
      {"./a.txt", "a.txt"},
      {"sub//x.log", "sub/x.log"},
      {"sub/deep/../x", "sub/x"},
      {"//x//", "/x"},
      {"/a/../b", "/b"},
      {"/a/b", "/a/b"},  // one byte after the root, then "/" again
      {".hidden/..x", ".hidden/..x"},
      {"a/.../b", "a/.../b"},
      {"../a/../b", "../b"},
      {"/home/u/src/../bin", "/home/u/bin"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanPath(c.in), c.out) << "input: '" << c.in << "'";
  }
}

}  // namespace
}  // namespace sumbox::test
