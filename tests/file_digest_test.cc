// In-process faults aimed at one file while a run digests it, where the
// timing must be exact.
#include "digesting/file_digest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "digesting/message_digest.h"
#include "expected_output.h"
#include "fake_system.h"
#include "interrupting_system.h"
#include "run/run.h"
#include "temp_dir.h"
#include "test_values.h"
#include "text/path_clean.h"

namespace sumbox::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A system with faults aimed at one path: an action before its first open,
// and a hook before each read of it (numbered from 1) that may change the
// file or return an errno to fail that read with.
class TargetedSystem : public FakeSystem {
 public:
  std::string target;
  int target_fd = -1;
  std::function<void()> before_open;
  std::function<int(int read_number)> before_read;
  bool shown_as_directory = false;  // its status query says it is a directory
  int reads = 0;
  std::string bytes_read;  // what the reads of the target returned

  void Close(int fd) override {
    if (fd == target_fd) target_fd = -1;
    RealSystem::Close(fd);
  }

 protected:
  int RawOpen(const char* path, int flags) override {
    const bool targeted = path == target;
    if (targeted && before_open) std::exchange(before_open, nullptr)();
    const int fd = RealSystem::RawOpen(path, flags);
    if (targeted && fd >= 0) target_fd = fd;
    return fd;
  }
  ssize_t RawRead(int fd, void* buf, std::size_t count) override {
    if (fd != target_fd) return RealSystem::RawRead(fd, buf, count);
    if (before_read) {
      if (const int error = before_read(++reads)) {
        errno = error;
        return -1;
      }
    }
    const ssize_t n = RealSystem::RawRead(fd, buf, count);
    if (n > 0) bytes_read.append(static_cast<const char*>(buf), static_cast<std::size_t>(n));
    return n;
  }
  int RawFstat(int fd, struct stat* st) override {
    const int result = RealSystem::RawFstat(fd, st);
    if (fd == target_fd && shown_as_directory) st->st_mode = S_IFDIR | 0755;
    return result;
  }
};

class PrintFileDigestTest : public ::testing::Test {
 protected:
  // A whole digesting run as the program does it; the test binary's own name
  // is no command name, so the first operand chooses SHA-256.
  std::string RunDigesting(const std::string& target, const Names& operands) {
    system_.target = target;
    system_.target_fd = -1;
    system_.reads = 0;
    system_.bytes_read.clear();
    system_.stdout_text.clear();
    ParsedOptions options;
    options.operands = {"sha256sum"};
    options.operands.insert(options.operands.end(), operands.begin(), operands.end());
    Output out(system_);
    EXPECT_TRUE(RunMode(system_, out, options).ok());
    return system_.stdout_text;
  }

  TargetedSystem system_;
};

TEST_F(PrintFileDigestTest, FileChangingSizeWhileReadGetsTheDigestOfTheBytesRead) {
  // The file starts between two and three reads long: two full reads, a
  // short one, the end.  The change is made just before read number `at`.
  constexpr long kRead = kFileReadSize;
  const std::string original = PatternedBytes(2 * kRead + kRead / 2);
  const std::string more = PatternedBytes(kRead / 2, 13);
  const struct {
    int at;
    long truncate_to;  // -1: append `more` instead
    std::string read;  // what the run must have read, and digested
  } cases[] = {
      {1, -1, original + more},
      {3, -1, original + more},
      {4, -1, original + more},  // after the short read, before the end
      {1, 0, ""},
      {2, kRead + kRead / 4, original.substr(0, kRead + kRead / 4)},
      {2, kRead, original.substr(0, kRead)},
      {3, 0, original.substr(0, 2 * kRead)},
  };
  TempDir dir;
  const std::string path = CleanPath(dir.Path("f"));
  for (const auto& c : cases) {
    WriteWholeFile(path, original);
    system_.before_read = [&](int number) {
      if (number != c.at) return 0;
      if (c.truncate_to >= 0) {
        EXPECT_EQ(::truncate(path.c_str(), c.truncate_to), 0);
      } else {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        EXPECT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
        ::close(fd);
      }
      return 0;
    };
    const std::string out = RunDigesting(path, {path});
    const std::string label =
        "change before read " + std::to_string(c.at) + " to " + std::to_string(c.truncate_to);
    EXPECT_EQ(system_.bytes_read.size(), c.read.size()) << label;
    EXPECT_TRUE(system_.bytes_read == c.read) << label;
    EXPECT_EQ(out, expected::LineOf("sha256sum", c.read, path)) << label;
  }
}

// a, b and z at the top, c and d in sub; each file holds its own name.
struct Layout {
  Layout() {
    for (const char* name : {"a", "b", "sub/c", "sub/d", "z"}) dir.WriteFile(name, name);
  }
  std::string Path(const std::string& name) const { return CleanPath(dir.Path(name)); }
  // The lines of a run over Operands() that reads exactly `names`.
  std::string Lines(const Names& names) const {
    std::string out;
    for (const std::string& name : names) out += expected::LineOf("sha256sum", name, Path(name));
    return out;
  }
  Names Operands() const { return {dir.Path("*"), dir.Path("sub/*")}; }
  TempDir dir;
};

TEST_F(PrintFileDigestTest, EntryGoneBetweenListingAndOpenGetsNoLine) {
  const struct {
    const char* victim;  // removed or replaced just before it is opened
    std::function<void(const Layout&)> change;
    Names printed;
  } cases[] = {
      {"b", [](const Layout& l) { fs::remove(l.Path("b")); }, {"a", "sub/c", "sub/d", "z"}},
      {"sub/c", [](const Layout& l) { fs::remove_all(l.Path("sub")); }, {"a", "b", "z"}},
      {"b",
       [](const Layout& l) {
         fs::remove(l.Path("b"));
         fs::create_directory(l.Path("b"));
       },
       {"a", "sub/c", "sub/d", "z"}},
  };
  for (const auto& c : cases) {
    const Layout layout;
    system_.before_open = [&] { c.change(layout); };
    const std::string out = RunDigesting(layout.Path(c.victim), layout.Operands());
    EXPECT_FALSE(system_.before_open) << c.victim << ": the fault was not reached";
    EXPECT_EQ(out, layout.Lines(c.printed)) << c.victim;
  }
}

// Some systems let a directory be read like a file; its bytes are no file's
// content.  Here b is a file that its status query says is a directory.
TEST_F(PrintFileDigestTest, ADirectoryIsNeverReadEvenWhereItCouldBe) {
  const Layout layout;
  system_.shown_as_directory = true;
  const std::string out = RunDigesting(layout.Path("b"), layout.Operands());
  EXPECT_EQ(system_.bytes_read, "");
  EXPECT_EQ(out, layout.Lines({"a", "sub/c", "sub/d", "z"}));
}

TEST_F(PrintFileDigestTest, ReadErrorInTheMiddleOfAListGetsNoLine) {
  // b is two and a half reads long: reads 1 and 2 are full, 3 is short, 4
  // is the end; an error in place of any of them drops b's line, the end one
  // included.
  for (int failing : {1, 2, 3, 4}) {
    const Layout layout;
    WriteWholeFile(layout.Path("b"), PatternedBytes(2 * kFileReadSize + kFileReadSize / 2));
    system_.before_read = [failing](int number) { return number == failing ? EIO : 0; };
    const std::string out = RunDigesting(layout.Path("b"), layout.Operands());
    EXPECT_EQ(system_.reads, failing) << "read " << failing;
    EXPECT_EQ(out, layout.Lines({"a", "sub/c", "sub/d", "z"})) << "read " << failing;
  }
}

TEST_F(PrintFileDigestTest, RepeatsInterruptedOpenStatusAndRead) {
  TempDir dir;
  const std::string content = PatternedBytes(20000);  // three reads of data
  dir.WriteFile("f", content);
  const std::string path = dir.Path("f");
  Digest digest(Algorithm::kSha256);

  InterruptingSystem system;
  system.open = Interruptions(2);
  system.fstat = Interruptions(2);
  system.read = Interruptions(2, /*after=*/1);  // mid-file
  Output out(system);
  EXPECT_TRUE(PrintFileDigest(system, out, digest, path.c_str()).ok());

  EXPECT_EQ(system.stdout_text,
            Unwrapped(ComputeHexDigest(Algorithm::kSha256, content)) + "  " + path + "\n");
  ExpectInterrupted(system.open, 2, "open");
  ExpectInterrupted(system.fstat, 2, "fstat");
  ExpectInterrupted(system.read, 2, "read");
}

}  // namespace
}  // namespace sumbox::test
