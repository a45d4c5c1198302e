// The executable-path query, through the system-call seam.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "core/sys.h"
#include "e2e_util.h"
#include "fault_seam.h"

namespace {

#if defined(__linux__)
int DeniedLstat(const char*, struct stat*) {
  errno = EACCES;
  return -1;
}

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
  fault::RawCallsGuard restore;
  fault::FakedExecutablePath faked("");
  for (const auto& c : cases) {
    faked.set(c.recorded);
    EXPECT_EQ(sys::ExecutablePath(), c.path) << c.recorded;
  }
  // When the existence of the marked name cannot be told, the path stays.
  sys::Raw().lstat = DeniedLstat;
  const std::string marked = dir.Path("gone/md5sum (deleted)");
  faked.set(marked);
  EXPECT_EQ(sys::ExecutablePath(), marked);
}
#endif

}  // namespace
