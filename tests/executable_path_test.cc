// The executable-path query, through the system-call seam.
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/sys.h"
#include "e2e_util.h"
#include "fault_seam.h"

namespace {

#if defined(__linux__)
std::string g_recorded;  // what the faked /proc/self/exe reads

ssize_t FakeReadlink(const char* path, char* buf, size_t size) {
  if (std::strcmp(path, "/proc/self/exe") != 0) return sys::RealCalls().readlink(path, buf, size);
  const std::size_t n = std::min(size, g_recorded.size());
  std::memcpy(buf, g_recorded.data(), n);
  return static_cast<ssize_t>(n);
}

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
  sys::Raw().readlink = FakeReadlink;
  for (const auto& c : cases) {
    g_recorded = c.recorded;
    EXPECT_EQ(sys::ExecutablePath(), c.path) << c.recorded;
  }
  // When the existence of the marked name cannot be told, the path stays.
  sys::Raw().lstat = DeniedLstat;
  g_recorded = dir.Path("gone/md5sum (deleted)");
  EXPECT_EQ(sys::ExecutablePath(), g_recorded);
}
#endif

}  // namespace
