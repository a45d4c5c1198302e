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
#include "expected_output.h"
#include "fault_injector.h"
#include "scoped_chdir.h"
#include "system/output.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kProc = std::string_view(kProcSelfExe);
constexpr std::string_view kProcFd = "/proc/self/fd/";

// The opens that succeeded, and the descriptors closed, in order.
std::vector<Attempt> Opened(const FaultRecord& system) {
  std::vector<Attempt> opened;
  for (const Attempt& open : system.AttemptsOf(Call::kOpen)) {
    if (open.error == 0) opened.push_back(open);
  }
  return opened;
}
std::vector<int> Closed(const FaultRecord& system) {
  std::vector<int> closed;
  for (const Attempt& close : system.AttemptsOf(Call::kClose)) closed.push_back(close.fd);
  return closed;
}

// Opening /proc/self/exe fails with `error`.
Fault ProcOpenFails(int error) {
  return {.call = Call::kOpen, .error = error, .times = kEvery, .path = std::string(kProc)};
}

// The nine report lines for links in `dir` to `executable`.
std::string Report(const std::string& dir, const std::string& executable, bool created) {
  std::string report;
  for (const Command& command : kCommands) {
    report += expected::LinkReport(dir + "/" + std::string(command.name), executable, created);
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
  FaultInjector system;
  system.executable_path = dir.Path("exe");
  system.running_program = dir.Path("running");
  // Once the directory is opened, before anything else is asked of it.
  const FaultId moved = system.Inject({.call = Call::kFstat, .before = [&] {
                                         fs::rename(bin, checked);
                                         fs::create_directory_symlink(dir.Path("elsewhere"), bin);
                                       }});
  Output out(system);
  EXPECT_TRUE(InstallCommandLinks(system, out, bin).ok());

  EXPECT_EQ(system.Injected(moved), 1);
  EXPECT_EQ(system.stdout_text, Report(bin, dir.Path("exe"), true));
  const std::vector<Attempt> opens = Opened(system);
  ASSERT_EQ(opens.size(), 2u);
  const Attempt& opened = opens[0];
  // That neither open needs read permission is shown through the binary,
  // under a user whom the modes bind.
  EXPECT_EQ(opened.path, bin);
  const Attempt& program = opens[1];
  EXPECT_EQ(program.path, kProc);
  EXPECT_EQ(Closed(system), (std::vector<int>{program.fd, opened.fd}));
  const std::vector<Attempt> links = system.AttemptsOf(Call::kLinkat);
  ASSERT_EQ(links.size(), std::size(kCommands));
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    const std::string name(kCommands[i].name);
    const Attempt& link = links[i];
    EXPECT_EQ(link.existing_dir, AT_FDCWD) << name;
    EXPECT_EQ(link.path, std::string(kProcFd) + std::to_string(program.fd)) << name;
    EXPECT_EQ(link.fd, opened.fd) << name;
    EXPECT_EQ(link.new_path, name);
    EXPECT_EQ(link.flags, AT_SYMLINK_FOLLOW) << name;
    EXPECT_TRUE(SameFile(checked + "/" + name, dir.Path("running"))) << name;
  }
  EXPECT_TRUE(fs::is_empty(dir.Path("elsewhere")));
}

// The program's path is linked only where there is no /proc to open the
// running program through; every failure of a link through /proc is the
// link's own, and any other failure to open the program makes no link.
TEST(InstallCommandLinksTest, LinksThePathOnlyWithoutProc) {
  using enum ExecutablePathQuery;
  const struct {
    int open_error;  // of /proc/self/exe; 0: it opens
    int link_error;  // of the links through /proc/self/fd
    bool by_path;
    std::string failure;  // the run's, when no link is attempted
    ExecutablePathQuery query = kProcSelfExe;
  } cases[] = {
      {ENOENT, 0, true, "", kNetBsdSysctl},
      {ENOTDIR, 0, true, "", kFreeBsdSysctl},
      // The path came from a /proc without the program: it may name any file.
      {ENOENT, 0, false, std::strerror(ENOENT)},
      {ENOTDIR, 0, false, std::strerror(ENOTDIR)},
      {0, ENOENT, false, ""},  // the running program has no name left: never another file
      {0, EEXIST, false, ""},
      {0, EACCES, false, ""},
      {0, EXDEV, false, ""},
      {0, EPERM, false, ""},
      {EACCES, 0, false, std::strerror(EACCES)},
      {EMFILE, 0, false, std::strerror(EMFILE)},
      {EACCES, 0, false, std::strerror(EACCES), kNetBsdSysctl},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.WriteFile("exe", "a program");
    dir.MakeDir("bin");
    const std::string bin = dir.Path("bin"), exe = dir.Path("exe");
    FaultInjector system;
    system.executable_path = exe;
    system.running_program = dir.Path("exe");
    if (c.open_error != 0) system.Inject(ProcOpenFails(c.open_error));
    if (c.link_error != 0) {
      system.Inject({.call = Call::kLinkat, .error = c.link_error, .times = kEvery});
    }
    Output out(system);
    const std::string label = std::string("open ") + std::strerror(c.open_error) + ", link " +
                              std::strerror(c.link_error) + ", query " +
                              std::to_string(static_cast<int>(c.query));
    const Status status = InstallCommandLinks(system, out, bin, c.query);
    if (!c.failure.empty()) {
      EXPECT_EQ(status.message(), "cannot make the command links in " + bin + ": " + c.failure)
          << label;
      EXPECT_EQ(system.stdout_text, "") << label;
      EXPECT_EQ(system.Attempts(Call::kLinkat), 0) << label;
      EXPECT_TRUE(fs::is_empty(bin)) << label;
      continue;
    }
    EXPECT_TRUE(status.ok()) << label;
    EXPECT_EQ(system.stdout_text, Report(bin, exe, c.by_path)) << label;
    const std::vector<Attempt> links = system.AttemptsOf(Call::kLinkat);
    ASSERT_EQ(links.size(), std::size(kCommands)) << label;
    for (const Attempt& link : links) {
      EXPECT_EQ(link.path.starts_with(kProcFd), !c.by_path) << label;
      if (c.by_path) {
        EXPECT_EQ(link.path, exe) << label;
      }
      EXPECT_EQ(link.flags, c.by_path ? 0 : AT_SYMLINK_FOLLOW) << label;
      EXPECT_EQ(link.fd, Opened(system).at(0).fd) << label;
    }
    EXPECT_EQ(system.Unclosed(), "") << label;
    for (const Command& command : kCommands) {
      EXPECT_EQ(SameFile(bin + "/" + std::string(command.name), exe), c.by_path) << label;
    }
  }
}

// A directory whose status cannot be had through the descriptor just opened,
// or says it is none (where a system opened it all the same), takes no link,
// and the run says why.
TEST(InstallCommandLinksTest, ADirectoryThatCannotBeExaminedTakesNoLink) {
  const struct {
    int error;   // of its status query; 0: it is a regular file instead
    int reason;  // what the run says
  } cases[] = {{EIO, EIO}, {0, ENOTDIR}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.MakeDir("bin");
    const std::string bin = dir.Path("bin");
    FaultInjector system;
    system.executable_path = dir.Path("exe");
    if (c.error != 0) {
      system.Inject({.call = Call::kFstat, .error = c.error, .times = kEvery});
    } else {
      system.file_types[bin] = S_IFREG;
    }
    Output out(system);
    EXPECT_EQ(InstallCommandLinks(system, out, bin).message(),
              "cannot make the command links in " + bin + ": " + std::strerror(c.reason));
    EXPECT_EQ(system.Attempts(Call::kLinkat), 0) << c.reason;
    EXPECT_EQ(Closed(system).size(), 1u) << c.reason;  // the directory's descriptor
    EXPECT_EQ(system.Unclosed(), "") << c.reason;
    EXPECT_EQ(system.stdout_text, "") << c.reason;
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
  // Without /proc, where the path comes from sysctl, the path is linked
  // instead of the running program.
  const struct {
    const char* pwd;
    bool no_proc;
  } cases[] = {{nullptr, false}, {"/", false}, {nullptr, true}};
  for (const auto& c : cases) {
    for (const Command& command : kCommands)
      ::unlink((bin + "/" + std::string(command.name)).c_str());

    FaultInjector system;
    system.executable_path = executable;
    if (c.pwd) system.environment["PWD"] = c.pwd;
    const auto interrupted = [&](Call call) {
      return system.Inject({.call = call, .error = EINTR, .times = 2});
    };
    const FaultId stat = interrupted(Call::kStat);
    const FaultId getcwd = interrupted(Call::kGetcwd);
    const FaultId open = interrupted(Call::kOpen);
    const FaultId fstat = interrupted(Call::kFstat);
    const FaultId linkat = interrupted(Call::kLinkat);
    if (c.no_proc) system.Inject(ProcOpenFails(ENOENT));
    Output out(system);
    EXPECT_TRUE(InstallCommandLinks(system, out, "bin",
                                    c.no_proc ? ExecutablePathQuery::kNetBsdSysctl
                                              : ExecutablePathQuery::kProcSelfExe)
                    .ok());

    std::string reports;
    for (const Command& command : kCommands) {
      const std::string path = bin + "/" + std::string(command.name);
      reports += expected::LinkReport(path, executable, true);
      struct stat made {
      }, target{};
      EXPECT_EQ(::lstat(path.c_str(), &made), 0) << path;
      ASSERT_EQ(::stat(executable.c_str(), &target), 0);
      EXPECT_EQ(made.st_ino, target.st_ino) << path;
    }
    const std::string label =
        std::string("PWD ") + (c.pwd ? c.pwd : "(unset)") + (c.no_proc ? ", no /proc" : "");
    EXPECT_EQ(system.stdout_text, reports) << label;
    SCOPED_TRACE(label);
    // Only a PWD to check against "." asks for a path's status.
    if (c.pwd) {
      EXPECT_TRUE(MadeAgain(system, stat, 2)) << "stat";
    }
    EXPECT_TRUE(MadeAgain(system, getcwd, 2)) << "getcwd";
    EXPECT_TRUE(MadeAgain(system, open, 2)) << "open";
    EXPECT_TRUE(MadeAgain(system, fstat, 2)) << "fstat";
    EXPECT_TRUE(MadeAgain(system, linkat, 2)) << "linkat";
    EXPECT_EQ(system.Unclosed(), "");
  }
}

}  // namespace
}  // namespace sumbox::test
