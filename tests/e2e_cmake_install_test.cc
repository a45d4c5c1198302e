// `cmake --install` of this build puts bin/sumbox, the manual page and the
// command names, as hard links to bin/sumbox in a directory of their own,
// under the prefix; it never removes or replaces a name that no earlier
// sumbox install made, and always replaces a bin/sumbox that differs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {
namespace fs = std::filesystem;

const fs::path kBuildDir = fs::path(BinaryPath()).parent_path();
constexpr char kPrefix[] = "/opt/sb";
constexpr char kForeignText[] = "#!/bin/sh\necho somebody else's command\n";
constexpr char kOldSumboxText[] = "#!/bin/sh\necho an earlier sumbox\n";

// A value from this build's CMake cache.
std::string CacheValue(const std::string& name) {
  std::ifstream cache(kBuildDir / "CMakeCache.txt");
  for (std::string line; std::getline(cache, line);) {
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find('=') + 1);
  }
  return {};
}

// `dir` as installed: relative directories are under the prefix.
fs::path Installed(const std::string& dir) {
  return fs::path(dir).is_absolute() ? fs::path(dir) : fs::path(kPrefix) / dir;
}

struct stat Lstat(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) st.st_ino = 0;
  return st;
}

// What is in a name's place before the install.
enum class Before {
  kForeign,  // somebody else's file
  // The earlier install's binary (for bin/sumbox), with this build's
  // binary's time: the install must not take it for this build's.
  kOldSumbox,
  kLinkOfOld,     // a hard link to it
  kCopyOfOld,     // a copy of it
  kSymlinkToBin,  // a symbolic link to bin/sumbox
  kFifo,          // a FIFO, which must never be opened
};
// What must be there after it.
enum class After { kUnchanged, kLinkOfSumbox, kAbsent };
enum class Dir { kBin, kLinks };

struct Entry {
  Dir dir;
  std::string name;
  Before before;
  After after;
};

struct Scenario {
  const char* title;
  // In staging order.  A command name not listed must end up absent from
  // bin/ and a hard link of bin/sumbox in the link directory.
  std::vector<Entry> entries;
};

const Scenario kScenarios[] = {
    {"empty prefix", {}},
    {"names that are somebody else's",
     {
         {Dir::kBin, "md5sum", Before::kForeign, After::kUnchanged},
         {Dir::kLinks, "md5sum", Before::kForeign, After::kUnchanged},
         {Dir::kLinks, "sha1sum", Before::kSymlinkToBin, After::kUnchanged},
         {Dir::kLinks, "sha3sum512", Before::kFifo, After::kUnchanged},
     }},
    {"an earlier sumbox install, names beside it and in the link directory",
     {
         {Dir::kBin, "sumbox", Before::kOldSumbox, After::kLinkOfSumbox},
         {Dir::kBin, "md5sum", Before::kForeign, After::kUnchanged},
         {Dir::kBin, "sha1sum", Before::kLinkOfOld, After::kUnchanged},
         {Dir::kBin, "sha256sum", Before::kCopyOfOld, After::kUnchanged},
         {Dir::kLinks, "md5sum", Before::kLinkOfOld, After::kLinkOfSumbox},
         {Dir::kLinks, "sha384sum", Before::kCopyOfOld, After::kLinkOfSumbox},
         {Dir::kLinks, "sha512sum", Before::kForeign, After::kUnchanged},
     }},
};

// Entry of `dir`/`name` in `scenario`, or null.
const Entry* Find(const Scenario& scenario, Dir dir, std::string_view name) {
  for (const Entry& e : scenario.entries)
    if (e.dir == dir && e.name == name) return &e;
  return nullptr;
}

TEST(CmakeInstallTest, InstallsThisBuildAndNeverReplacesOthersNames) {
  const std::string cmake = CacheValue("CMAKE_COMMAND");
  if (cmake.empty()) GTEST_SKIP() << "no CMake cache beside " << BinaryPath();
  const fs::path bin_installed = Installed(CacheValue("CMAKE_INSTALL_BINDIR"));
  const fs::path links_installed = Installed(CacheValue("CMAKE_INSTALL_LIBEXECDIR")) / "sumbox";
  const std::string page = ReadFile(fs::path(CacheValue("sumbox_SOURCE_DIR")) / "man/sumbox.1");
  const std::string built = ReadFile(BinaryPath());

  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.title);
    TempDir stage;
    const fs::path bin = stage.path() + bin_installed.string();
    const fs::path links = stage.path() + links_installed.string();
    auto place = [&](Dir dir, std::string_view name) {
      return (dir == Dir::kBin ? bin : links) / name;
    };
    for (const Entry& e : scenario.entries) {
      const fs::path path = place(e.dir, e.name);
      fs::create_directories(path.parent_path());
      switch (e.before) {
        case Before::kForeign:
          std::ofstream(path) << kForeignText;
          break;
        case Before::kOldSumbox: {
          std::ofstream(path) << kOldSumboxText;
          struct stat binary {};
          ASSERT_EQ(::stat(BinaryPath().c_str(), &binary), 0);
          const struct timespec times[2] = {binary.st_mtim, binary.st_mtim};
          ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
          break;
        }
        case Before::kCopyOfOld:
          std::ofstream(path) << kOldSumboxText;
          break;
        case Before::kLinkOfOld:
          ASSERT_EQ(::link((bin / "sumbox").c_str(), path.c_str()), 0) << path;
          break;
        case Before::kSymlinkToBin:
          fs::create_symlink(bin / "sumbox", path);
          break;
        case Before::kFifo:
          ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
          break;
      }
    }

    // The second round finds this build's own install in place.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "first install" : "installed again");
      Invocation install;
      install.program = cmake;
      install.argv = {cmake, "--install", kBuildDir, "--prefix", kPrefix};
      install.env = {{"DESTDIR", stage.path()}};
      const Result r = Execute(install);
      ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
      const std::string said = r.out + r.err;
      std::set<std::string> manifest;
      std::ifstream manifest_file(kBuildDir / "install_manifest.txt");
      for (std::string line; std::getline(manifest_file, line);) manifest.insert(line);
      const ino_t program = Lstat(bin / "sumbox").st_ino;
      ASSERT_NE(program, 0u);
      EXPECT_TRUE(ReadFile(bin / "sumbox") == built) << "bin/sumbox is not this build's";

      for (Dir dir : {Dir::kBin, Dir::kLinks}) {
        for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
          const std::string_view name = algorithm.command;
          const fs::path path = place(dir, name);
          SCOPED_TRACE(path);
          const Entry* e = Find(scenario, dir, name);
          const After after = e                  ? e->after
                              : dir == Dir::kBin ? After::kAbsent
                                                 : After::kLinkOfSumbox;
          const struct stat st = Lstat(path);
          const bool listed = manifest.count((links_installed / name).string()) > 0;
          switch (after) {
            case After::kLinkOfSumbox:
              EXPECT_EQ(st.st_ino, program);
              EXPECT_TRUE(listed);
              break;
            case After::kAbsent:
              EXPECT_EQ(st.st_ino, 0u);
              break;
            case After::kUnchanged:
              switch (e->before) {
                case Before::kSymlinkToBin:
                  EXPECT_TRUE(S_ISLNK(st.st_mode));
                  EXPECT_EQ(fs::read_symlink(path), bin / "sumbox");
                  break;
                case Before::kFifo:
                  EXPECT_TRUE(S_ISFIFO(st.st_mode));
                  break;
                case Before::kForeign:
                  EXPECT_TRUE(S_ISREG(st.st_mode));
                  EXPECT_EQ(ReadFile(path), kForeignText);
                  break;
                default:  // the earlier install's
                  EXPECT_TRUE(S_ISREG(st.st_mode));
                  EXPECT_EQ(ReadFile(path), kOldSumboxText);
              }
              if (dir == Dir::kLinks) {
                EXPECT_FALSE(listed);
                EXPECT_NE(said.find(path.string()), std::string::npos) << said;
              }
              break;
          }
        }
      }
      // Nothing but the names, not even a name used on the way.
      for (const auto& entry : fs::directory_iterator(links)) {
        EXPECT_TRUE(std::any_of(expected::kCommandDigests.begin(), expected::kCommandDigests.end(),
                                [&](const expected::CommandDigests& a) {
                                  return entry.path().filename() == a.command;
                                }))
            << entry.path();
      }
      fs::path installed_page;
      for (const auto& entry : fs::recursive_directory_iterator(stage.path()))
        if (entry.path().filename() == "sumbox.1") installed_page = entry.path();
      EXPECT_EQ(installed_page.parent_path().filename(), "man1");
      EXPECT_TRUE(ReadFile(installed_page) == page) << installed_page;
      if (!Find(scenario, Dir::kLinks, "sha256sum")) {
        Invocation run;
        run.program = links / "sha256sum";
        run.stdin_data = "abc";
        EXPECT_EQ(Execute(run).out, expected::InputLine(expected::For("sha256sum").abc));
      }
    }
  }
}

}  // namespace
}  // namespace sumbox::test
