// End-to-end: `cmake --install` of this build puts sumbox, the command names
// beside it and the manual page under the prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/command_table.h"
#include "e2e_util.h"

namespace {
namespace fs = std::filesystem;

const fs::path kBuildDir = fs::path(e2e::BinaryPath()).parent_path();

// A value from this build's CMake cache.
std::string CacheValue(const std::string& name) {
  std::ifstream cache(kBuildDir / "CMakeCache.txt");
  for (std::string line; std::getline(cache, line);) {
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find('=') + 1);
  }
  return {};
}

ino_t Inode(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

e2e::Result InstallInto(const std::string& destdir, const std::string& prefix) {
  e2e::Command command;
  command.program = CacheValue("CMAKE_COMMAND");
  command.argv = {command.program, "--install", kBuildDir, "--prefix", prefix};
  command.env = {{"DESTDIR", destdir}};
  return e2e::Run(command);
}

TEST(CmakeInstallTest, BinaryNamesAndManualPage) {
  const std::string cmake = CacheValue("CMAKE_COMMAND");
  if (cmake.empty()) GTEST_SKIP() << "no CMake cache beside " << e2e::BinaryPath();
  const bool links = CacheValue("SUMBOX_INSTALL_LINKS") == "ON";
  e2e::TempDir stage;
  const fs::path root = fs::path(stage.path()) / "opt/sb";
  const fs::path bin = root / CacheValue("CMAKE_INSTALL_BINDIR");
  // Left by an earlier install: replaced, so that the name runs this build.
  stage.WriteFile("opt/sb/" + CacheValue("CMAKE_INSTALL_BINDIR") + "/md5sum", "stale");

  for (int round = 0; round < 2; ++round) {  // the second finds everything in place
    e2e::Result r = InstallInto(stage.path(), "/opt/sb");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const ino_t program = Inode(bin / "sumbox");
    ASSERT_NE(program, 0u);
    for (std::string_view name : CommandNames) {
      if (links) {
        EXPECT_EQ(Inode(bin / name), program) << name;
      } else if (name != "md5sum") {
        EXPECT_FALSE(fs::exists(bin / name)) << name;
      }
    }
  }
  // The manual directory derives from other directories when left empty in
  // the cache: look for the page instead of recomputing it.
  fs::path page;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() == "sumbox.1") page = entry.path();
  }
  EXPECT_EQ(page.parent_path().filename(), "man1");
  EXPECT_TRUE(e2e::ReadFile(page) ==
              e2e::ReadFile(fs::path(CacheValue("sumbox_SOURCE_DIR")) / "man/sumbox.1"))
      << page;

  if (!links) return;
  e2e::Command run;
  run.program = bin / "sha256sum";
  run.stdin_data = "abc";
  EXPECT_EQ(e2e::Run(run).out,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
}

}  // namespace
