// Queries that take several calls: the executable path, the current
// directory, directory listings.
#include "base/system_queries.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "fake_system.h"

namespace {

#if defined(__linux__)
// The recorded path ends in " (deleted)" once the file is gone. The marker is dropped only when a
// space precedes it, something is left before it, and no entry with the marked name exists.
TEST(ExecutablePathTest, DeletedMarkerDroppedUnlessSuchAnEntryExists) {
  e2e::TempDir dir;
  // A real file carrying the marker in its name, so that the second case names an entry that
  // exists.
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
    EXPECT_EQ(sys::ExecutablePath(system), c.path) << c.recorded;
  }
  // When the existence of the marked name cannot be told, the path stays.
  system.lstat = [](const char*, struct stat*) {
    errno = EACCES;
    return -1;
  };
  const std::string marked = dir.Path("gone/md5sum (deleted)");
  system.executable_path = marked;
  EXPECT_EQ(sys::ExecutablePath(system), marked);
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
    EXPECT_EQ(sys::ExecutablePath(system), recorded) << length;
    // The counts fit a buffer that starts at 4096 bytes and doubles while a result fills it, since
    // a full buffer may mean truncation. 4095 fits at once. 4096 fills the first buffer and fits
    // in 8192. 8192 and 9000 fill both 4096 and 8192, then fit in 16384.
    EXPECT_EQ(queries, length < 4096 ? 1 : length < 8192 ? 2 : 3) << length;
  }
}
#endif

TEST(CurrentDirectoryTest, GrowsItsBufferAndFailsWhenTheSystemCannotTell) {
  std::string deep(5000, 'd');
  deep[0] = '/';
  FakeSystem system;
  std::vector<std::size_t> sizes;
  system.getcwd = [&](char* buf, std::size_t size) -> char* {
    sizes.push_back(size);
    // A 5000-character path needs 5001 bytes with its NUL, so size 4096 gets ERANGE and size 8192
    // succeeds; these are the two sizes checked below.
    if (size <= deep.size()) {
      errno = ERANGE;
      return nullptr;
    }
    std::memcpy(buf, deep.c_str(), deep.size() + 1);
    return buf;
  };
  EXPECT_EQ(sys::CurrentDirectory(system), deep);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4096, 8192}));

  system.getcwd = [](char*, std::size_t) -> char* {
    errno = ENOENT;  // the directory was removed
    return nullptr;
  };
  // An error other than ERANGE ends the query with no directory rather than a guess.
  EXPECT_EQ(sys::CurrentDirectory(system), std::nullopt);
}

TEST(ListDirectoryTest, TellsWhyItCouldNotOpenAndStopsWhenAsked) {
  e2e::TempDir dir;
  for (const char* name : {"a", "b", "c"}) dir.WriteFile(name, "");
  FakeSystem system;
  std::vector<std::string> seen;
  EXPECT_EQ(sys::ListDirectory(system, dir.path().c_str(),
                               [&](std::string_view name) {
                                 seen.emplace_back(name);
                                 // Returning false after the second name stops the listing, and
                                 // ListDirectory still reports 0.
                                 return seen.size() < 2;
                               }),
            0);
  EXPECT_EQ(seen.size(), 2u);  // never ".", "..", nor a third name
  for (const std::string& name : seen) EXPECT_TRUE(name != "." && name != "..") << name;

  for (const int error : {EMFILE, ENFILE, ENOMEM, EACCES}) {
    system.open = [error](const char*, int) {
      errno = error;
      return -1;
    };
    EXPECT_EQ(sys::ListDirectory(system, dir.path().c_str(), [](std::string_view) { return true; }),
              error);
    // Each open failure's errno is returned unchanged; of these four, only EACCES does not count
    // as resource exhaustion.
    EXPECT_EQ(sys::IsResourceExhaustion(error), error != EACCES) << error;
  }
}

}  // namespace
