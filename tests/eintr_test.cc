// Interrupted system calls are repeated: each real caller is run in-process
// with one or more calls failing with EINTR a few times, and must give the
// same result as without the interruptions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/message_digest.h"
#include "digesting/file_digest.h"
#include "digesting/operand_expansion.h"
#include "fake_system.h"
#include "installing/link_installer.h"
#include "scoped_chdir.h"
#include "system/output.h"
#include "temp_dir.h"
#include "text/path_clean.h"
#include "unwrapped.h"

namespace sumbox::test {
namespace {

// The attempts of one call: `times` of them fail with EINTR, after the first
// `after` went through.
struct Interruptions {
  explicit Interruptions(int times_to_fail, int after_calls = 0)
      : times(times_to_fail), after(after_calls) {}
  // True when this attempt is to fail, errno set.
  bool Fail() {
    ++calls;
    if (calls <= after || injected == times) return false;
    ++injected;
    errno = EINTR;
    return true;
  }
  int times, after;
  int calls = 0, injected = 0;
};

// The call failed `times` times and was made again afterwards.
void ExpectInterrupted(const Interruptions& call, int times, const char* name) {
  EXPECT_EQ(call.injected, times) << name << ": the fault was not injected";
  EXPECT_GT(call.calls, times) << name << ": not made again after EINTR";
}

TEST(EintrTest, PrintFileDigestRepeatsOpenStatusAndRead) {
  TempDir dir;
  const std::string content = PatternedBytes(20000);  // three reads of data
  dir.WriteFile("f", content);
  const std::string path = dir.Path("f");
  Digest digest(Algorithm::kSha256);

  FakeSystem system;
  Interruptions open_eintr(2), fstat_eintr(2), read_eintr(2, /*after=*/1);  // mid-file
  system.open = [&](const char* p, int flags) {
    return open_eintr.Fail() ? -1 : system.PassOpen(p, flags);
  };
  system.fstat = [&](int fd, struct stat* st) {
    return fstat_eintr.Fail() ? -1 : system.PassFstat(fd, st);
  };
  system.read = [&](int fd, void* buf, std::size_t count) -> ssize_t {
    return read_eintr.Fail() ? -1 : system.PassRead(fd, buf, count);
  };
  Output out(system);
  EXPECT_TRUE(PrintFileDigest(system, out, digest, path.c_str()).ok());

  EXPECT_EQ(system.stdout_text,
            Unwrapped(ComputeHexDigest(Algorithm::kSha256, content)) + "  " + path + "\n");
  ExpectInterrupted(open_eintr, 2, "open");
  ExpectInterrupted(fstat_eintr, 2, "fstat");
  ExpectInterrupted(read_eintr, 2, "read");
}

TEST(EintrTest, ExpandOperandsRepeatsLstatAndDirectoryOpen) {
  TempDir dir;
  for (const char* name : {"a.txt", "sub/x", "sub/y"}) dir.WriteFile(name, "");

  FakeSystem system;
  Interruptions lstat_eintr(2);  // the literal operand's existence test
  Interruptions open_eintr(2);   // the listed directory
  system.lstat = [&](const char* p, struct stat* st) {
    return lstat_eintr.Fail() ? -1 : system.PassLstat(p, st);
  };
  system.open = [&](const char* p, int flags) {
    return open_eintr.Fail() ? -1 : system.PassOpen(p, flags);
  };
  EXPECT_EQ(ExpandOperands(system, {dir.Path("a.txt"), dir.Path("sub/*")})->ToStrings(),
            (std::vector<std::string>{dir.Path("a.txt"), CleanPath(dir.Path("sub/x")),
                                      CleanPath(dir.Path("sub/y"))}));
  ExpectInterrupted(lstat_eintr, 2, "lstat");
  ExpectInterrupted(open_eintr, 2, "open");
}

TEST(EintrTest, InstallCommandLinksRepeatsStatusLinkAndCurrentDirectory) {
  TempDir dir;
  dir.WriteFile("exe", "a program");
  dir.MakeDir("bin");
  // The system's name for the directory, which the installer falls back on.
  const std::string bin = std::filesystem::canonical(dir.Path("bin")).string();
  const std::string executable = dir.Path("exe");
  ScopedChdir in_dir(dir.path());
  // PWD unset, and PWD naming another directory than ".": the relative
  // argument is resolved through the current-directory query either way.
  for (const char* pwd : {static_cast<const char*>(nullptr), "/"}) {
    for (const Command& command : kCommands)
      ::unlink((bin + "/" + std::string(command.name)).c_str());

    FakeSystem system;
    system.executable_path = executable;
    if (pwd) system.environment["PWD"] = pwd;
    Interruptions stat_eintr(2), getcwd_eintr(2), link_eintr(2);
    system.stat = [&](const char* p, struct stat* st) {
      return stat_eintr.Fail() ? -1 : system.PassStat(p, st);
    };
    system.getcwd = [&](char* buf, std::size_t size) {
      return getcwd_eintr.Fail() ? nullptr : system.PassGetcwd(buf, size);
    };
    system.link = [&](const char* existing, const char* new_path) {
      return link_eintr.Fail() ? -1 : system.PassLink(existing, new_path);
    };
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
    const char* label = pwd ? pwd : "(unset)";
    EXPECT_EQ(system.stdout_text, expected) << "PWD " << label;
    ExpectInterrupted(stat_eintr, 2, "stat");
    ExpectInterrupted(getcwd_eintr, 2, "getcwd");
    ExpectInterrupted(link_eintr, 2, "link");
  }
}

TEST(EintrTest, WriteAllFinishesPartialAndInterruptedWrites) {
  const std::string line = "ba7816bf8f01cfea  a.txt\n";
  const std::string large = PatternedBytes(20000);  // NUL bytes included
  // Each script is used in turn and then from the start again: at most that
  // many bytes a write, or EINTR for 0.
  const struct {
    std::vector<std::size_t> script;
    std::string unit;
  } cases[] = {
      {{1}, line},           {{0, 1}, line}, {{1, 0, 0, 3}, large}, {{0, 0, 0, 8192}, large},
      {{4096, 0, 1}, large},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    std::size_t step = 0;
    int interrupts = 0;
    std::string written;
    system.write = [&](int fd, const void* buf, std::size_t count) -> ssize_t {
      if (fd != STDOUT_FILENO) return system.PassWrite(fd, buf, count);
      const std::size_t most = c.script[step++ % c.script.size()];
      if (most == 0) {
        ++interrupts;
        errno = EINTR;
        return -1;
      }
      const std::size_t n = std::min(count, most);
      written.append(static_cast<const char*>(buf), n);
      return static_cast<ssize_t>(n);
    };
    const std::string label = "case " + std::to_string(&c - cases);
    EXPECT_EQ(WriteAll(system, STDOUT_FILENO, c.unit), 0) << label;
    EXPECT_TRUE(written == c.unit) << label;
    const bool has_interrupts = std::count(c.script.begin(), c.script.end(), 0) > 0;
    EXPECT_EQ(interrupts > 0, has_interrupts) << label;
    // The same through the printing path digest lines take.
    written.clear();
    Output out(system);
    EXPECT_TRUE(out.PrintUnit(line).ok()) << label;
    EXPECT_EQ(written, line) << label;
  }
}

}  // namespace
}  // namespace sumbox::test
