// The link installer in-process: the links are made relative to the
// directory it opened and checked, to the running program, each report line
// naming the directory as given and the program's path; an interrupted call
// is made again.
#include "installing/link_installer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "interrupting_system.h"
#include "scoped_chdir.h"
#include "system/output.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kProc = "/proc/self/exe";

// The running program is the file `running` (the executable's path when
// empty): a link through /proc/self/exe links it.  The opens, links and
// closes are recorded; each call can be interrupted.
class InstallSystem : public InterruptingSystem {
 public:
  struct Opened {
    std::string path;
    int flags, fd;
  };
  struct Linked {
    int existing_dir;
    std::string existing;
    int new_dir;
    std::string new_path;
    int flags;
  };

  std::string running;
  int proc_link_error = 0;  // the link through /proc fails with it
  int proc_missing = 0;     // lstat of /proc/self/exe fails with it
  std::function<void()> after_open = [] {};
  Interruptions linkat;

  std::vector<Opened> opens;
  std::vector<Linked> links;
  std::vector<int> closed;

  void Close(int fd) override {
    closed.push_back(fd);
    InterruptingSystem::Close(fd);
  }

 protected:
  int RawOpen(const char* path, int flags) override {
    const int fd = InterruptingSystem::RawOpen(path, flags);
    if (fd >= 0) {
      opens.push_back({path, flags, fd});
      after_open();
    }
    return fd;
  }
  int RawLinkat(int existing_dir, const char* existing, int new_dir, const char* new_path,
                int flags) override {
    if (linkat.Fail()) return -1;
    links.push_back({existing_dir, existing, new_dir, new_path, flags});
    if (existing != kProc) {
      return RealSystem::RawLinkat(existing_dir, existing, new_dir, new_path, flags);
    }
    if (proc_link_error != 0) {
      errno = proc_link_error;
      return -1;
    }
    const std::string& file = running.empty() ? *executable_path : running;
    return RealSystem::RawLinkat(AT_FDCWD, file.c_str(), new_dir, new_path, flags);
  }
  int RawLstat(const char* path, struct stat* st) override {
    if (path != kProc || proc_missing == 0) return InterruptingSystem::RawLstat(path, st);
    if (lstat.Fail()) return -1;
    errno = proc_missing;
    return -1;
  }
};

// The nine report lines for links in `dir` to `executable`.
std::string Report(const std::string& dir, const std::string& executable, bool created) {
  std::string report;
  for (const Command& command : kCommands) {
    report += "为 " + dir + "/" + std::string(command.name) + "\t<<===>>\t" + executable +
              (created ? " 创建了硬链接\n" : " 创建链接错误\n");
  }
  return report;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

TEST(LinkPathTest, RootIsNotDoubled) {
  EXPECT_EQ(LinkPath("/", "md5sum"), "/md5sum");
  EXPECT_EQ(LinkPath("/usr/local/bin", "sha3sum512"), "/usr/local/bin/sha3sum512");
}

// Once opened, the directory is moved away and its path made to name
// another: the links still go into the directory that was checked.
TEST(InstallCommandLinksTest, LinksTheRunningProgramIntoTheOpenedDirectory) {
  TempDir dir;
  dir.WriteFile("exe", "the program's path names this by now");
  dir.WriteFile("running", "the running program");
  dir.MakeDir("bin");
  dir.MakeDir("elsewhere");
  const std::string bin = dir.Path("bin"), checked = dir.Path("checked");
  InstallSystem system;
  system.executable_path = dir.Path("exe");
  system.running = dir.Path("running");
  system.after_open = [&] {
    fs::rename(bin, checked);
    fs::create_directory_symlink(dir.Path("elsewhere"), bin);
  };
  Output out(system);
  EXPECT_TRUE(InstallCommandLinks(system, out, bin).ok());

  EXPECT_EQ(system.stdout_text, Report(bin, dir.Path("exe"), true));
  ASSERT_EQ(system.opens.size(), 1u);
  const InstallSystem::Opened& opened = system.opens[0];
  EXPECT_EQ(opened.path, bin);
  // No read permission needed, only search.
  EXPECT_EQ(opened.flags, O_PATH | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(system.closed, std::vector<int>{opened.fd});
  ASSERT_EQ(system.links.size(), std::size(kCommands));
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    const std::string name(kCommands[i].name);
    const InstallSystem::Linked& link = system.links[i];
    EXPECT_EQ(link.existing_dir, AT_FDCWD) << name;
    EXPECT_EQ(link.existing, kProc) << name;
    EXPECT_EQ(link.new_dir, opened.fd) << name;
    EXPECT_EQ(link.new_path, name);
    EXPECT_EQ(link.flags, AT_SYMLINK_FOLLOW) << name;
    EXPECT_TRUE(SameFile(checked + "/" + name, dir.Path("running"))) << name;
  }
  EXPECT_TRUE(fs::is_empty(dir.Path("elsewhere")));
}

// The program's path is linked only where there is no /proc/self/exe to
// link; every other failure of the link through /proc is the link's own.
TEST(InstallCommandLinksTest, LinksThePathOnlyWithoutProc) {
  const struct {
    int link_error;  // of the link through /proc
    int missing;     // of lstat /proc/self/exe; 0: it is there
    bool by_path;
  } cases[] = {
      {ENOENT, ENOENT, true},  {ENOTDIR, ENOTDIR, true}, {ENOTDIR, ENOENT, true},
      {ENOENT, 0, false},  // the running program has no name left: never another file
      {ENOENT, EACCES, false}, {EEXIST, ENOENT, false},  {EACCES, ENOENT, false},
      {EXDEV, ENOENT, false},  {EPERM, ENOENT, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.WriteFile("exe", "a program");
    dir.MakeDir("bin");
    const std::string bin = dir.Path("bin"), exe = dir.Path("exe");
    InstallSystem system;
    system.executable_path = exe;
    system.proc_link_error = c.link_error;
    system.proc_missing = c.missing;
    Output out(system);
    const std::string label =
        std::string(std::strerror(c.link_error)) + ", lstat " + std::strerror(c.missing);
    EXPECT_TRUE(InstallCommandLinks(system, out, bin).ok()) << label;

    EXPECT_EQ(system.stdout_text, Report(bin, exe, c.by_path)) << label;
    ASSERT_EQ(system.links.size(), std::size(kCommands) * (c.by_path ? 2 : 1)) << label;
    for (std::size_t i = 0; i < system.links.size(); ++i) {
      const InstallSystem::Linked& link = system.links[i];
      const bool through_proc = !c.by_path || i % 2 == 0;
      EXPECT_EQ(link.existing, through_proc ? std::string(kProc) : exe) << label;
      EXPECT_EQ(link.flags, through_proc ? AT_SYMLINK_FOLLOW : 0) << label;
      EXPECT_EQ(link.new_dir, system.opens.at(0).fd) << label;
    }
    for (const Command& command : kCommands) {
      EXPECT_EQ(SameFile(bin + "/" + std::string(command.name), exe), c.by_path) << label;
    }
  }
}

TEST(InstallCommandLinksTest, RepeatsInterruptedCallsOfTheDirectoryLinksAndCurrentDirectory) {
  TempDir dir;
  dir.WriteFile("exe", "a program");
  dir.MakeDir("bin");
  // The system's name for the directory, which the installer falls back on.
  const std::string bin = fs::canonical(dir.Path("bin")).string();
  const std::string executable = dir.Path("exe");
  ScopedChdir in_dir(dir.path());
  // PWD unset, and PWD naming another directory than ".": the relative
  // argument is resolved through the current-directory query either way.
  // Without /proc, the path is linked after the query for /proc/self/exe.
  const struct {
    const char* pwd;
    bool no_proc;
  } cases[] = {{nullptr, false}, {"/", false}, {nullptr, true}};
  for (const auto& c : cases) {
    for (const Command& command : kCommands)
      ::unlink((bin + "/" + std::string(command.name)).c_str());

    InstallSystem system;
    system.executable_path = executable;
    if (c.pwd) system.environment["PWD"] = c.pwd;
    if (c.no_proc) system.proc_link_error = system.proc_missing = ENOENT;
    system.stat = Interruptions(2);
    system.getcwd = Interruptions(2);
    system.open = Interruptions(2);
    system.fstat = Interruptions(2);
    system.linkat = Interruptions(2);
    system.lstat = Interruptions(2);
    Output out(system);
    EXPECT_TRUE(InstallCommandLinks(system, out, "bin").ok());

    std::string expected;
    for (const Command& command : kCommands) {
      const std::string path = bin + "/" + std::string(command.name);
      expected += "为 " + path + "\t<<===>>\t" + executable + " 创建了硬链接\n";
      struct stat made {
      }, target{};
      EXPECT_EQ(::lstat(path.c_str(), &made), 0) << path;
      ASSERT_EQ(::stat(executable.c_str(), &target), 0);
      EXPECT_EQ(made.st_ino, target.st_ino) << path;
    }
    const std::string label =
        std::string("PWD ") + (c.pwd ? c.pwd : "(unset)") + (c.no_proc ? ", no /proc" : "");
    EXPECT_EQ(system.stdout_text, expected) << label;
    SCOPED_TRACE(label);
    // Only a PWD to check against "." asks for a path's status.
    if (c.pwd) ExpectInterrupted(system.stat, 2, "stat");
    ExpectInterrupted(system.getcwd, 2, "getcwd");
    ExpectInterrupted(system.open, 2, "open");
    ExpectInterrupted(system.fstat, 2, "fstat");
    ExpectInterrupted(system.linkat, 2, "linkat");
    if (c.no_proc) ExpectInterrupted(system.lstat, 2, "lstat");
  }
}

}  // namespace
}  // namespace sumbox::test
