// Through the built binary: installing the command names.  -install makes
// them as hard links to the running program and reports each, into the
// directory it checked whatever its path names later, named by the argument
// made absolute (through PWD when that is ".") and cleaned; when no link can
// be attempted it makes none and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"
#include "strace_injection.h"

namespace sumbox::test {
namespace {
namespace fs = std::filesystem;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) st.st_ino = 0;
  return st;
}

// Every entry below `dir`, to show that nothing was created.
std::set<std::string> Tree(const std::string& dir) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) entries.insert(entry.path());
  return entries;
}

class InstallTest : public BinaryTest {
 protected:
  void SetUp() override { program_ = As("prog/sumbox").program; }

  Result Install(const std::vector<std::string>& args, const std::string& cwd = "",
                 std::vector<std::pair<std::string, std::string>> env = {},
                 std::vector<std::string> unset_env = {}) const {
    Invocation command = As("prog/sumbox", args);
    if (!cwd.empty()) command.cwd = cwd;
    command.env = std::move(env);
    command.unset_env = std::move(unset_env);
    return Execute(command);
  }

  // The nine report lines for links in the absolute, clean `dir`;
  // `created(name)` says which succeed.
  template <typename Created>
  std::string Messages(const std::string& dir, Created created) const {
    std::string out;
    for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
      const std::string link = (dir == "/" ? dir : dir + "/") + std::string(algorithm.command);
      out += expected::LinkReport(link, program_, created(algorithm.command));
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
    for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
      fs::remove(dir + "/" + std::string(algorithm.command));
    }
  }

  const std::string& root_ = dir_.path();
  std::string program_;
};

TEST_F(InstallTest, LinksEveryNameOnceAndNeverReplaces) {
  const std::string bin = root_ + "/bin";
  dir_.WriteFile("bin/sha1sum", "keep");

  // The second run changes nothing.  (The program's link count is no witness:
  // tests running beside this one link the same binary.)
  const struct {
    std::vector<std::string> args;
    std::string out;
  } runs[] = {
      {{"-install", bin}, Messages(bin, [](std::string_view name) { return name != "sha1sum"; })},
      {{"--install=" + bin}, AllFailed(bin)},
  };
  for (const auto& run : runs) {
    const Result r = Install(run.args);
    EXPECT_EQ(r.out, run.out) << run.args[0];
    EXPECT_EQ(r.err, "") << run.args[0];
    EXPECT_EQ(r.exit_code, 0) << run.args[0];
    for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
      const std::string_view name = algorithm.command;
      EXPECT_EQ(IsLinkToProgram(bin + "/" + std::string(name)), name != "sha1sum") << name;
    }
    EXPECT_EQ(ReadFile(bin + "/sha1sum"), "keep") << run.args[0];
  }
}

// Neither the directory nor the program needs to be readable: a directory
// its user may write to but not list takes the links, to a program that
// user may run but not read.  Root reads and lists whatever the modes say,
// so as root the run is made as another user (nobody), who owns both.
TEST_F(InstallTest, ADirectoryThatCannotBeListedTakesLinksToAProgramThatCannotBeRead) {
  // An emulator must read the program it runs.
  if (const std::string why = WhyNotNative(); why.starts_with("an emulator")) {
    GTEST_SKIP() << "the emulator reads the program to run it: " << why;
  }
  constexpr char kSetpriv[] = "/usr/bin/setpriv";
  const bool as_root = ::geteuid() == 0;
  if (as_root && !fs::exists(kSetpriv)) SUMBOX_SKIP_FOR_MISSING_TOOL("no setpriv");
  // The other user must reach the test's directory, as the path names it.
  for (fs::path up = fs::path(root_).parent_path(); as_root && up != up.root_path();
       up = up.parent_path()) {
    if ((StatOf(up).st_mode & S_IXOTH) == 0) {
      GTEST_SKIP() << up << ", above the test's directory, is closed to other users";
    }
  }
  constexpr uid_t kNobody = 65534;
  dir_.MakeDir("own/bin");
  const std::string own = dir_.Path("own"), bin = dir_.Path("own/bin");
  program_ = dir_.Path("own/sumbox");
  fs::copy_file(BinaryPath(), program_);
  // A mode not set would leave the test passing for code that reads.
  for (const auto& [path, mode] : {std::pair{program_, S_IXUSR},
                                   {bin, S_IWUSR | S_IXUSR},
                                   {root_, S_IRWXU | S_IXGRP | S_IXOTH}}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
  }
  Invocation command;
  command.program = program_;
  command.argv = {program_, "-install", bin};
  command.cwd = own;
  if (as_root) {
    for (const std::string& path : {own, bin, program_}) {
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path << ": " << std::strerror(errno);
    }
    const std::string id = std::to_string(kNobody);
    command.argv.insert(command.argv.begin(),
                        {kSetpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    command.program = kSetpriv;
  }
  const Result r = Execute(command);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, AllCreated(bin));
  EXPECT_EQ(r.exit_code, 0);
  ::chmod(bin.c_str(), S_IRWXU);
  for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
    EXPECT_TRUE(IsLinkToProgram(bin + "/" + std::string(algorithm.command))) << algorithm.command;
  }
}

TEST_F(InstallTest, AnInstalledNameRunsItsAlgorithm) {
  ASSERT_EQ(Install({"-install", root_}).exit_code, 0);
  Invocation command;
  command.program = root_ + "/sha512sum";
  command.stdin_data = "abc\n";
  EXPECT_EQ(Execute(command).out, expected::InputLine(expected::For("sha512sum").abc));
}

TEST_F(InstallTest, ArgumentIsMadeAbsoluteAndCleaned) {
  const std::string src = root_ + "/home/u/src";
  for (const char* dir : {"home/u/src/bin", "home/u/bin", "x", "b", "real"}) dir_.MakeDir(dir);
  fs::create_directory_symlink(root_ + "/real", root_ + "/alias");
  const struct {
    std::string arg;
    std::string dir;       // as the report names it
    std::string holder{};  // where the links are, when that is another name for `dir`
  } cases[] = {
      {".", src},
      {"./", src},
      {"..", root_ + "/home/u"},
      {"../bin", root_ + "/home/u/bin"},
      {"bin/", src + "/bin"},
      {"nowhere/../bin", src + "/bin"},  // cleaned before anything is looked up
      {root_ + "//x//", root_ + "/x"},
      {root_ + "/a/../b", root_ + "/b"},
      // A symbolic link to a directory keeps the argument's name.
      {root_ + "/alias/", root_ + "/alias", root_ + "/real"},
  };
  for (const auto& c : cases) {
    Result r = Install({"-install", c.arg}, src, {{"PWD", src}});
    EXPECT_EQ(r.out, AllCreated(c.dir)) << c.arg;
    const std::string& holder = c.holder.empty() ? c.dir : c.holder;
    for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
      EXPECT_TRUE(IsLinkToProgram(holder + "/" + std::string(algorithm.command)))
          << c.arg << " " << algorithm.command;
    }
    RemoveLinks(holder);
  }
}

TEST_F(InstallTest, PwdNamesTheCurrentDirectoryOnlyWhenItIsDot) {
  // The run starts in `alias`, a symbolic link to `real`; `into` is one to
  // a directory inside `real`.
  const std::string real = root_ + "/real", alias = root_ + "/alias";
  dir_.MakeDir("real/child");
  dir_.MakeDir("other");
  fs::create_directory_symlink(real, alias);
  fs::create_directory_symlink("real/child", root_ + "/into");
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
      // "." through a symbolic link and "..": cleaned lexically it would
      // name root_, so the system's answer is taken.
      {root_ + "/into/..", real},
  };
  for (const auto& c : cases) {
    const std::string label = c.pwd.value_or("(unset)");
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset;
    if (c.pwd) {
      env.emplace_back("PWD", *c.pwd);
    } else {
      unset.push_back("PWD");
    }
    Result r = Install({"-install", "."}, alias, env, unset);
    EXPECT_EQ(r.out, AllCreated(c.dir)) << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(r.exit_code, 0) << label;
    for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
      const std::string_view name = algorithm.command;
      EXPECT_TRUE(fs::exists(fs::path(real) / name)) << label << " " << name;
      EXPECT_FALSE(fs::exists(fs::path(root_) / name)) << label << " " << name;
    }
    RemoveLinks(real);
    RemoveLinks(root_);  // so that a row that put them there fails alone
  }
}

TEST_F(InstallTest, NoDirectoryMakesNoLinksAndSaysWhy) {
  dir_.WriteFile("file", "x");
  fs::create_symlink(root_ + "/gone", root_ + "/dangling");
  const std::set<std::string> before = Tree(root_);
  const struct {
    std::string arg;
    const char* reason;
  } cases[] = {
      {root_ + "/file", "Not a directory"},
      {root_ + "/file/", "Not a directory"},
      {"file", "Not a directory"},
      // The system's own reason for a failed query, whatever it is.
      {root_ + "/file/x", "Not a directory"},
      {"file/x", "Not a directory"},
      {root_ + "/gone", "No such file or directory"},
      {root_ + "/dangling", "No such file or directory"},
  };
  for (const auto& c : cases) {
    Result r = Install({"-install", c.arg}, root_, {{"PWD", root_}});
    EXPECT_EQ(r.out, "") << c.arg;
    EXPECT_EQ(r.err, "cannot make the command links in " + c.arg + ": " + c.reason + "\n");
    EXPECT_EQ(r.exit_code, 1) << c.arg;
  }
  EXPECT_EQ(Tree(root_), before);
}

TEST_F(InstallTest, AnotherFileSystemGetsFailureMessages) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  const TempDir shm_dir("/dev/shm");
  const std::string& shm = shm_dir.path();
  if (StatOf(shm).st_dev == StatOf(program_).st_dev) GTEST_SKIP() << "/dev/shm is not separate";
  Result r = Install({"-install", shm});
  EXPECT_EQ(r.out, AllFailed(shm));
  EXPECT_TRUE(fs::is_empty(shm));
}

// A /proc whose self/exe names "other (deleted)", with a file "other" there:
// the executable's path, from /proc, names "other", and /proc/self/exe
// cannot be opened.  Where the path comes from /proc, it is not linked by
// path: no link is made, and the run says why.
TEST_F(InstallTest, WithoutTheRunningProgramInProcNoLinkIsMade) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer runtime cannot work without /proc";
  if (!fs::exists(kUnshare)) SUMBOX_SKIP_FOR_MISSING_TOOL("no unshare");
  // An emulator answers the program's opens of /proc/self/exe itself, with
  // the program it runs, so no /proc of the test's can stand in there.
  if (const std::string why = WhyNotNative(); why.starts_with("an emulator")) {
    GTEST_SKIP() << "the emulator gives /proc/self/exe itself: " << why;
  }
  dir_.WriteFile("other", "not the program");
  dir_.MakeDir("bin");
  const std::string bin = dir_.Path("bin");
  const std::string link = expected::kExecutableLink;
  const Result r = Execute(WithOwnProc(As("sumbox", {"-install", bin}),
                                       "mkdir " + link.substr(0, link.rfind('/')) + " && ln -s '" +
                                           dir_.Path("other") + " (deleted)' " + link));
  SUMBOX_SKIP_WITHOUT_OWN_PROC(r);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "cannot make the command links in " + bin + ": " + std::strerror(ENOENT) + "\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(fs::is_empty(bin));
  EXPECT_EQ(fs::hard_link_count(dir_.Path("other")), 1u);
}

// Once four links are made (strace stops the run by SIGSTOP as the fourth
// returns), the directory is moved away and its path made to name another,
// or a file is renamed over the program's path; then the run goes on: the
// links still go into the directory that was checked, all to the running
// program, and the report is that of an undisturbed run.  Nothing but the
// installer makes links, so the count needs no aim (-P).
TEST_F(InstallTest, LinksGoIntoTheCheckedDirectoryWhateverItsPathNamesLater) {
  const std::string strace = FindStrace();
  if (strace.empty()) SUMBOX_SKIP_FOR_MISSING_TOOL("strace is not installed");
  // link(2) too, which a path-based link() makes where the system has it
  // ("?": some have only linkat).
  const std::string stop_after_fourth = "?link,linkat:signal=SIGSTOP:when=4";
  Invocation probe = As("sha256sum");
  probe.stdin_data = "abc";
  const std::string why = WhyNotInjectable(strace, probe, stop_after_fourth, dir_.Path("never"));
  if (!why.empty()) GTEST_SKIP() << why;

  const auto links_in = [](const std::string& dir) {
    int count = 0;
    for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
      count += fs::exists(fs::symlink_status(dir + "/" + std::string(algorithm.command)));
    }
    return count;
  };
  const struct {
    const char* label;
    std::string checked;  // where the links must be, below the case's directory
    std::function<void(const std::string& d, const std::string& b)> change;
  } cases[] = {
      {"directory swapped", "d.orig",
       [](const std::string& d, const std::string& b) {
         fs::rename(d, d + ".orig");
         fs::create_directory_symlink(b, d);
       }},
      {"program replaced", "d",
       [&](const std::string&, const std::string&) {
         dir_.WriteFile("replacement", "not the program");
         fs::rename(dir_.Path("replacement"), program_);
       }},
  };
  for (const auto& c : cases) {
    const std::string at = std::to_string(&c - cases);
    dir_.MakeDir(at + "/d");
    dir_.MakeDir(at + "/b");
    const std::string d = dir_.Path(at + "/d"), b = dir_.Path(at + "/b");
    const std::string trace = dir_.Path(at + "/trace");
    Process run = Start(UnderStrace(strace, As("prog/sumbox", {"-install", d}),
                                    {"-e", "inject=" + stop_after_fourth}, trace));
    EXPECT_TRUE(WhileStopped(run, trace,
                             [&] {
                               EXPECT_EQ(links_in(d), 4) << c.label;
                               c.change(d, b);
                             }))
        << c.label << ": the run was not stopped after its fourth link";
    const Result r = run.Wait();

    EXPECT_EQ(r.out, AllCreated(d)) << c.label;
    EXPECT_EQ(r.err, "") << c.label;
    EXPECT_EQ(r.exit_code, 0) << c.label;
    for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
      const std::string link =
          dir_.Path(at + "/" + c.checked + "/" + std::string(algorithm.command));
      const struct stat made = StatOf(link), binary = StatOf(BinaryPath());
      EXPECT_TRUE(made.st_ino == binary.st_ino && made.st_dev == binary.st_dev)
          << c.label << ": " << link << " is no link to the running program";
    }
    EXPECT_EQ(links_in(b), 0) << c.label << ": links outside the checked directory";
  }
}

}  // namespace
}  // namespace sumbox::test
