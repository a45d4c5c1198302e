/*
 * Checks how the program's name is derived. ProgramNameFromPath takes the last non-empty component
 * of a path and drops its final extension. ReadProgramName prefers the path the system records for
 * the running executable and falls back to argv[0] only when that record is missing or empty. A
 * FakeSystem answers the readlink and sysctl queries.
 */
#include "commands/program_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "fake_system.h"

namespace sumbox::test {
namespace {

TEST(ProgramNameTest, BaseNameWithoutExtension) {
  // A name that starts with a dot is all extension, so "/x/.md5sum" gives "", while a path made
  // only of slashes keeps "/".
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/usr/bin/md5sum", "md5sum"},
      {"/opt/sha1sum.exe", "sha1sum"},
      {"/x/a.b.c", "a.b"},
      {"/x/md5sum.", "md5sum"},
      {"/x/.md5sum", ""},
      {"", ""},
      {"/", "/"},
      {"///", "/"},
      {"md5sum", "md5sum"},
      {"/x/md5sum.bak.exe", "md5sum.bak"},
      {"/x/sha256sum//", "sha256sum"},
      {"/dir.d/sha1sum", "sha1sum"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramNameFromPath(c.path), c.name) << c.path;
}

TEST(ReadProgramNameTest, ArgvZeroStandsInOnlyWhenTheSystemCannotTell) {
  const struct {
    std::optional<std::string> recorded;  // nothing: the query fails
    int error;
    const char* invoked_as;
    const char* name;
  } cases[] = {
      {"/usr/bin/sha1sum", 0, "md5sum", "sha1sum"},  // the record wins
      {"/usr/bin/sumbox", 0, "md5sum", "sumbox"},
      {std::nullopt, ENOENT, "/x/md5sum.exe", "md5sum"},  // no /proc
      {std::nullopt, ENAMETOOLONG, "./sha256sum", "sha256sum"},
      {std::nullopt, ENOENT, "", ""},
      {"", 0, "sha1sum", "sha1sum"},  // an empty record tells nothing either
  };
  // Linux's record, and the BSDs' (answered as FakeSystem answers sysctl).
  for (const auto query : {ExecutablePathQuery::kProcSelfExe, ExecutablePathQuery::kNetBsdSysctl,
                           ExecutablePathQuery::kFreeBsdSysctl}) {
    for (const auto& c : cases) {
      FakeSystem system;
      system.executable_path = c.recorded;
      const auto fail = [&c] {
        errno = c.error;
        return -1;
      };
      // Copies at most `size` bytes of the record with no terminating NUL, as readlink does. Any
      // call must name /proc/self/exe. With no record it fails with the row's errno.
      system.readlink = [&](const char* path, char* buf, std::size_t size) -> ssize_t {
        if (!c.recorded) return fail();
        EXPECT_STREQ(path, "/proc/self/exe");
        const std::size_t n = std::min(size, c.recorded->size());
        c.recorded->copy(buf, n);
        return static_cast<ssize_t>(n);
      };
      // sysctl is made to fail only when nothing is recorded; otherwise FakeSystem answers it from
      // executable_path.
      if (!c.recorded)
        system.sysctl = [&](const int*, unsigned, void*, std::size_t*) { return fail(); };
      EXPECT_EQ(ReadProgramName(system, c.invoked_as, query), c.name)
          << c.invoked_as << ", query " << static_cast<int>(query);
    }
  }
}

}  // namespace
}  // namespace sumbox::test
