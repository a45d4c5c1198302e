// The executable-path query, through the system-call seam.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "base/system_queries.h"
#include "e2e_util.h"
#include "fake_system.h"

namespace {

#if defined(__linux__)
TEST(ExecutablePathTest, DeletedMarkerDroppedUnlessSuchAnEntryExists) {
  e2e::TempDir dir;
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
#endif

}  // namespace
