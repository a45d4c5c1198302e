// End-to-end: -install makes the command names as hard links and reports
// each; -author prints the banner instead of anything else.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "e2e_util.h"

namespace {
namespace fs = std::filesystem;

constexpr char kSha512Abc[] =
    "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
    "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f\n";

struct stat StatOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) st.st_ino = 0;
  return st;
}

// A value from the build's CMake cache, next to the binary.
std::string CacheValue(const std::string& name) {
  std::ifstream cache(fs::path(e2e::BinaryPath()).parent_path() / "CMakeCache.txt");
  for (std::string line; std::getline(cache, line);) {
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find('=') + 1);
  }
  return {};
}

// Every entry below `dir`, to show that nothing was created.
std::set<std::string> Tree(const std::string& dir) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) entries.insert(entry.path());
  return entries;
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(tmp_.path());  // what the system reports, even if TMPDIR is a link
    fs::create_directory(root_ + "/prog");
    program_ = e2e::LinkBinary(root_ + "/prog", "sumbox");
  }

  e2e::Result Run(std::vector<std::string> args, const std::string& cwd = "",
                  std::vector<std::pair<std::string, std::string>> env = {},
                  std::vector<std::string> unset_env = {}) {
    e2e::Command command;
    command.program = program_;
    command.argv = {program_};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.cwd = cwd;
    command.env = std::move(env);
    command.unset_env = std::move(unset_env);
    return e2e::Run(command);
  }

  // The nine report lines for links in the absolute, clean `dir`;
  // `created(name)` says which succeed.
  template <typename Created>
  std::string Messages(const std::string& dir, Created created) const {
    std::string out;
    for (const Command& command : kCommands) {
      const std::string_view name = command.name;
      const std::string link = (dir == "/" ? dir : dir + "/") + std::string(name);
      out += "为 " + link + "\t<<===>>\t" + program_ +
             (created(name) ? " 创建了硬链接\n" : " 创建链接错误\n");
    }
    return out;
  }
  std::string AllCreated(const std::string& dir) const {
    return Messages(dir, [](std::string_view) { return true; });
  }
  std::string AllFailed(const std::string& dir) const {
    return Messages(dir, [](std::string_view) { return false; });
  }

  bool IsLinkToProgram(const std::string& path) const {
    const struct stat link = StatOf(path), program = StatOf(program_);
    return link.st_ino != 0 && link.st_ino == program.st_ino && link.st_dev == program.st_dev;
  }

  void RemoveLinks(const std::string& dir) const {
    for (const Command& command : kCommands) fs::remove(dir + "/" + std::string(command.name));
  }

  e2e::TempDir tmp_;
  std::string root_, program_;
};

TEST_F(InstallTest, LinksEveryNameOnceAndNeverReplaces) {
  const std::string bin = root_ + "/bin";
  tmp_.WriteFile("bin/sha1sum", "keep");

  e2e::Result first = Run({"-install", bin});
  EXPECT_EQ(first.out, Messages(bin, [](std::string_view name) { return name != "sha1sum"; }));
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.exit_code, 0);
  for (const Command& command : kCommands) {
      const std::string_view name = command.name;
    const std::string link = bin + "/" + std::string(name);
    EXPECT_EQ(IsLinkToProgram(link), name != "sha1sum") << name;
  }
  EXPECT_EQ(e2e::ReadFile(bin + "/sha1sum"), "keep");

  // The second run changes nothing.  (The program's link count is no witness:
  // tests running beside this one link the same binary.)
  e2e::Result second = Run({"--install=" + bin});
  EXPECT_EQ(second.out, AllFailed(bin));
  EXPECT_EQ(second.exit_code, 0);
  for (const Command& command : kCommands) {
      const std::string_view name = command.name;
    EXPECT_EQ(IsLinkToProgram(bin + "/" + std::string(name)), name != "sha1sum") << name;
  }
  EXPECT_EQ(e2e::ReadFile(bin + "/sha1sum"), "keep");
}

TEST_F(InstallTest, AnInstalledNameRunsItsAlgorithm) {
  ASSERT_EQ(Run({"-install", root_}).exit_code, 0);
  e2e::Command command;
  command.program = root_ + "/sha512sum";
  command.stdin_data = "abc\n";
  EXPECT_EQ(e2e::Run(command).out, kSha512Abc);
}

TEST_F(InstallTest, ArgumentIsMadeAbsoluteAndCleaned) {
  const std::string src = root_ + "/home/u/src";
  for (const char* dir : {"home/u/src/bin", "home/u/bin", "x", "b"}) tmp_.MakeDir(dir);
  const struct {
    std::string arg;
    std::string dir;
  } cases[] = {
      {".", src},
      {"./", src},
      {"..", root_ + "/home/u"},
      {"../bin", root_ + "/home/u/bin"},
      {"bin/", src + "/bin"},
      {"nowhere/../bin", src + "/bin"},  // cleaned before anything is looked up
      {root_ + "//x//", root_ + "/x"},
      {root_ + "/a/../b", root_ + "/b"},
  };
  for (const auto& c : cases) {
    e2e::Result r = Run({"-install", c.arg}, src, {{"PWD", src}});
    EXPECT_EQ(r.out, AllCreated(c.dir)) << c.arg;
    EXPECT_TRUE(IsLinkToProgram(c.dir + "/sha3sum512")) << c.arg;
    RemoveLinks(c.dir);
  }
}

TEST_F(InstallTest, PwdNamesTheCurrentDirectoryOnlyWhenItIsDot) {
  // The run starts in `alias`, a symbolic link to `real`.
  const std::string real = root_ + "/real", alias = root_ + "/alias";
  tmp_.MakeDir("real");
  tmp_.MakeDir("other");
  fs::create_directory_symlink(real, alias);
  const struct {
    std::optional<std::string> pwd;  // nothing: unset
    std::string dir;
  } cases[] = {
      {alias, alias},  // the name the directory was entered by
      {real, real},
      {root_ + "/other", real},  // stale: another directory
      {root_ + "/gone", real},   // stale: nothing there
      {"alias", real},           // relative
      {std::nullopt, real},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset;
    if (c.pwd) {
      env.emplace_back("PWD", *c.pwd);
    } else {
      unset.push_back("PWD");
    }
    e2e::Result r = Run({"-install", "."}, alias, env, unset);
    EXPECT_EQ(r.out, AllCreated(c.dir)) << c.pwd.value_or("(unset)");
    RemoveLinks(real);
  }
}

TEST_F(InstallTest, SymlinkToDirectoryKeepsTheArgumentsName) {
  tmp_.MakeDir("real");
  fs::create_directory_symlink(root_ + "/real", root_ + "/alias");
  EXPECT_EQ(Run({"-install", root_ + "/alias/"}).out, AllCreated(root_ + "/alias"));
  EXPECT_TRUE(IsLinkToProgram(root_ + "/real/md5sum"));
}

TEST_F(InstallTest, NoDirectoryMakesNoLinksAndSaysWhy) {
  tmp_.WriteFile("file", "x");
  fs::create_symlink(root_ + "/gone", root_ + "/dangling");
  const std::set<std::string> before = Tree(root_);
  const struct {
    std::string arg;
    const char* reason;
  } cases[] = {
      {root_ + "/file", "Not a directory"},
      {root_ + "/file/", "Not a directory"},
      {"file", "Not a directory"},
      {root_ + "/gone", "No such file or directory"},
      {root_ + "/dangling", "No such file or directory"},
  };
  for (const auto& c : cases) {
    e2e::Result r = Run({"-install", c.arg}, root_, {{"PWD", root_}});
    EXPECT_EQ(r.out, "") << c.arg;
    EXPECT_EQ(r.err, "cannot make the command links in " + c.arg + ": " + c.reason + "\n");
    EXPECT_EQ(r.exit_code, 1) << c.arg;
  }
  EXPECT_EQ(Tree(root_), before);
}

TEST_F(InstallTest, AnotherFileSystemGetsFailureMessages) {
  std::string shm = "/dev/shm/sumbox-test-XXXXXX";
  if (::mkdtemp(shm.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
  struct Cleanup {
    std::string dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{shm};
  if (StatOf(shm).st_dev == StatOf(program_).st_dev) GTEST_SKIP() << "/dev/shm is not separate";
  e2e::Result r = Run({"-install", shm});
  EXPECT_EQ(r.out, AllFailed(shm));
  EXPECT_TRUE(fs::is_empty(shm));
}

TEST_F(InstallTest, AuthorWinsOverInstall) {
  const std::string banner = "welcome to our website " + CacheValue("SUMBOX_MAKER_WEBSITE") +
                             "\n"
                             "----------------------------------------\n"
                             "腾讯扣扣：" +
                             CacheValue("SUMBOX_MAKER_IM_NUMBER") +
                             "\n"
                             "电子邮箱：" +
                             CacheValue("SUMBOX_MAKER_EMAIL") +
                             "\n"
                             "----------------------------------------\n";
  const std::string bin = root_ + "/bin";
  tmp_.MakeDir("bin");
  for (const auto& args : std::vector<std::vector<std::string>>{{"-author", "-install", bin},
                                                                {"--install=" + bin, "--author"}}) {
    e2e::Result r = Run(args);
    EXPECT_EQ(r.out, banner) << args[0];
    EXPECT_EQ(r.exit_code, 0);
  }
  EXPECT_TRUE(fs::is_empty(bin));
}

}  // namespace
