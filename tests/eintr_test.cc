// Interrupted system calls are repeated: each real caller is run in-process
// with one or more sys::Raw() entries failing with EINTR a few times, and
// must give the same result as without the interruptions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/command_table.h"
#include "core/digest.h"
#include "core/output.h"
#include "core/sys.h"
#include "digest/file_hash.h"
#include "digest/file_list.h"
#include "digest/path_clean.h"
#include "e2e_util.h"
#include "fault_seam.h"
#include "install/link_installer.h"

namespace {

// Makes the sys::Raw() entry `Member` fail with EINTR on `times` calls, after
// letting the first `after` calls through, and otherwise forwards to the
// entry it replaced; puts that entry back when it goes.  One at a time per
// entry: the counters are per entry, not per object.
template <auto Member, typename Fn = std::remove_reference_t<decltype(sys::Raw().*Member)>>
class Interrupt;

template <auto Member, typename R, typename... Args>
class Interrupt<Member, R (*)(Args...)> {
 public:
  explicit Interrupt(int times, int after = 0) : saved_(sys::Raw().*Member) {
    next_ = saved_;
    pass_ = after;
    fail_ = times;
    calls_ = 0;
    injected_ = 0;
    sys::Raw().*Member = &Call;
  }
  ~Interrupt() { sys::Raw().*Member = saved_; }
  Interrupt(const Interrupt&) = delete;
  Interrupt& operator=(const Interrupt&) = delete;

  int calls() const { return calls_; }
  int injected() const { return injected_; }

 private:
  static R Call(Args... args) {
    ++calls_;
    if (pass_ > 0) {
      --pass_;
    } else if (fail_ > 0) {
      --fail_;
      ++injected_;
      errno = EINTR;
      if constexpr (std::is_pointer_v<R>) {
        return nullptr;
      } else {
        return -1;
      }
    }
    return next_(args...);
  }

  R (*saved_)(Args...);
  static inline R (*next_)(Args...) = nullptr;
  static inline int pass_ = 0, fail_ = 0, calls_ = 0, injected_ = 0;
};

// `call` failed `times` times and was made again afterwards.
template <typename Call>
void ExpectInterrupted(const Call& call, int times, const char* name) {
  EXPECT_EQ(call.injected(), times) << name << ": the fault was not injected";
  EXPECT_GT(call.calls(), times) << name << ": not made again after EINTR";
}

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

TEST(EintrTest, FileHashRepeatsOpenStatusAndRead) {
  e2e::TempDir dir;
  const std::string content = Bytes(20000);  // three reads of data
  dir.WriteFile("f", content);
  const std::string path = dir.Path("f");
  Digest digest(*FindCommand("sha256sum"));

  fault::RawCallsGuard restore;
  fault::CapturedStdout out;
  Interrupt<&sys::RawCalls::open> open_eintr(2);
  Interrupt<&sys::RawCalls::fstat> fstat_eintr(2);
  Interrupt<&sys::RawCalls::read> read_eintr(2, /*after=*/1);  // in the middle of the file
  FileHash(digest, path);

  EXPECT_EQ(out.text(), StrHash("sha256sum", content) + "  " + path + "\n");
  ExpectInterrupted(open_eintr, 2, "open");
  ExpectInterrupted(fstat_eintr, 2, "fstat");
  ExpectInterrupted(read_eintr, 2, "read");
}

TEST(EintrTest, GetFileListRepeatsLstatAndDirectoryOpen) {
  e2e::TempDir dir;
  for (const char* name : {"a.txt", "sub/x", "sub/y"}) dir.WriteFile(name, "");

  fault::RawCallsGuard restore;
  Interrupt<&sys::RawCalls::lstat> lstat_eintr(2);  // the literal operand's existence test
  Interrupt<&sys::RawCalls::open> open_eintr(2);    // the listed directory
  EXPECT_EQ(GetFileList({dir.Path("a.txt"), dir.Path("sub/*")}),
            (std::vector<std::string>{dir.Path("a.txt"), CleanPath(dir.Path("sub/x")),
                                      CleanPath(dir.Path("sub/y"))}));
  ExpectInterrupted(lstat_eintr, 2, "lstat");
  ExpectInterrupted(open_eintr, 2, "open");
}

// Restores an environment variable; tests share a process.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~EnvGuard() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(EintrTest, InstallShortcutRepeatsStatusLinkAndCurrentDirectory) {
  e2e::TempDir dir;
  dir.WriteFile("exe", "a program");
  dir.MakeDir("bin");
  // The system's name for the directory, which the installer falls back on.
  const std::string bin = std::filesystem::canonical(dir.Path("bin")).string();

  fault::RawCallsGuard restore;
  const std::string executable = dir.Path("exe");
  fault::FakedExecutablePath faked(executable);
  fault::ChdirGuard in_dir(dir.path());
  EnvGuard pwd("PWD");
  // PWD unset, and PWD naming another directory than ".": the relative
  // argument is resolved through the current-directory query either way.
  for (const char* pwd_value : {static_cast<const char*>(nullptr), "/"}) {
    if (pwd_value) {
      ::setenv("PWD", pwd_value, 1);
    } else {
      ::unsetenv("PWD");
    }
    for (std::string_view name : CommandNames) ::unlink((bin + "/" + std::string(name)).c_str());

    fault::CapturedStdout out;
    Interrupt<&sys::RawCalls::stat> stat_eintr(2);
    Interrupt<&sys::RawCalls::getcwd> getcwd_eintr(2);
    Interrupt<&sys::RawCalls::link> link_eintr(2);
    InstallShortcut("bin");

    std::string expected;
    for (std::string_view name : CommandNames) {
      const std::string path = bin + "/" + std::string(name);
      expected += "为 " + path + "\t<<===>>\t" + executable + " 创建了硬链接\n";
      struct stat made {
      }, target{};
      EXPECT_EQ(::lstat(path.c_str(), &made), 0) << path;
      ASSERT_EQ(::stat(executable.c_str(), &target), 0);
      EXPECT_EQ(made.st_ino, target.st_ino) << path;
    }
    const char* label = pwd_value ? pwd_value : "(unset)";
    EXPECT_EQ(out.text(), expected) << "PWD " << label;
    ExpectInterrupted(stat_eintr, 2, "stat");
    ExpectInterrupted(getcwd_eintr, 2, "getcwd");
    ExpectInterrupted(link_eintr, 2, "link");
  }
}

// The fake write's script, used in turn and then from the start again: at
// most that many bytes, or EINTR for 0.
std::vector<std::size_t> g_script;
std::size_t g_step = 0;
int g_interrupts = 0;
std::string g_written;

ssize_t ScriptedWrite(int fd, const void* buf, size_t count) {
  if (fd != STDOUT_FILENO) return sys::RealCalls().write(fd, buf, count);
  const std::size_t step = g_script[g_step++ % g_script.size()];
  if (step == 0) {
    ++g_interrupts;
    errno = EINTR;
    return -1;
  }
  const std::size_t n = std::min(count, step);
  g_written.append(static_cast<const char*>(buf), n);
  return static_cast<ssize_t>(n);
}

TEST(EintrTest, WriteAllFinishesPartialAndInterruptedWrites) {
  const std::string line = "ba7816bf8f01cfea  a.txt\n";
  const std::string large = Bytes(20000);  // NUL bytes included
  const struct {
    std::vector<std::size_t> script;
    std::string unit;
  } cases[] = {
      {{1}, line},           {{0, 1}, line}, {{1, 0, 0, 3}, large}, {{0, 0, 0, 8192}, large},
      {{4096, 0, 1}, large},
  };
  fault::RawCallsGuard restore;
  sys::Raw().write = ScriptedWrite;
  for (const auto& c : cases) {
    g_script = c.script;
    g_step = 0;
    g_interrupts = 0;
    g_written.clear();
    EXPECT_TRUE(output::WriteAll(STDOUT_FILENO, c.unit)) << "case " << (&c - cases);
    EXPECT_TRUE(g_written == c.unit) << "case " << (&c - cases);
    const bool interrupts = std::count(c.script.begin(), c.script.end(), 0) > 0;
    EXPECT_EQ(g_interrupts > 0, interrupts) << "case " << (&c - cases);
  }
  // The same through the printing path digest lines take.
  g_script = {0, 2};
  g_step = 0;
  g_written.clear();
  output::PrintUnit(line);
  EXPECT_EQ(g_written, line);
}

}  // namespace
