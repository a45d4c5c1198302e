#include "system/executable_path.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_system.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

#if defined(__linux__)
TEST(ExecutablePathTest, DeletedMarkerDroppedUnlessSuchAnEntryExists) {
  TempDir dir;
  dir.WriteFile("md5sum (deleted)", "a file really named so");
  const struct {
    std::string recorded;
    std::string path;
  } cases[] = {
      {dir.Path("gone/md5sum (deleted)"), dir.Path("gone/md5sum")},
      {dir.Path("md5sum (deleted)"), dir.Path("md5sum (deleted)")},  // that entry exists
      {dir.Path("md5sum"), dir.Path("md5sum")},
      {dir.Path("gone/md5sum(deleted)"), dir.Path("gone/md5sum(deleted)")},
      {" (deleted)", " (deleted)"},  // nothing would be left
      {"", ""},
  };
  FakeSystem system;
  for (const auto& c : cases) {
    system.executable_path = c.recorded;
    EXPECT_EQ(ExecutablePath(system), c.path) << c.recorded;
  }
  // When the existence of the marked name cannot be told, the path stays.
  system.lstat = [](const char*, struct stat*) {
    errno = EACCES;
    return -1;
  };
  const std::string marked = dir.Path("gone/md5sum (deleted)");
  system.executable_path = marked;
  EXPECT_EQ(ExecutablePath(system), marked);
}

TEST(ExecutablePathTest, PathsNearAndPastFourKibibytesAreReadWhole) {
  for (const std::size_t length : {4095, 4096, 4097, 8192, 9000}) {
    std::string recorded(length, 'd');
    recorded[0] = '/';
    FakeSystem system;
    int queries = 0;
    // As readlink does: at most `size` bytes, no terminating NUL.
    system.readlink = [&](const char*, char* buf, std::size_t size) {
      ++queries;
      const std::size_t n = std::min(size, recorded.size());
      std::memcpy(buf, recorded.data(), n);
      return static_cast<ssize_t>(n);
    };
    EXPECT_EQ(ExecutablePath(system), recorded) << length;
    EXPECT_EQ(queries, length < 4096 ? 1 : length < 8192 ? 2 : 3) << length;
  }
}
#endif

}  // namespace
}  // namespace sumbox::test
