// In-process faults aimed at one file while a run digests it, where the
// timing must be exact.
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

#include "commands/message_digest.h"
#include "digesting/file_digest.h"
#include "expected_output.h"
#include "fake_system.h"
#include "run/run.h"
#include "temp_dir.h"
#include "text/path_clean.h"

namespace sumbox::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Faults aimed at one path: an action before its first open, and a hook
// before each read of it (numbered from 1) that may change the file or
// return an errno to fail that read with.
class InProcessFaultsTest : public ::testing::Test {
 protected:
  InProcessFaultsTest() {
    system_.open = [this](const char* path, int flags) {
      const bool target = path == target_;
      if (target && before_open_) std::exchange(before_open_, nullptr)();
      const int fd = system_.PassOpen(path, flags);
      if (target && fd >= 0) target_fd_ = fd;
      return fd;
    };
    system_.read = [this](int fd, void* buf, std::size_t count) -> ssize_t {
      if (fd != target_fd_) return system_.PassRead(fd, buf, count);
      if (before_read_) {
        if (const int error = before_read_(++reads_)) {
          errno = error;
          return -1;
        }
      }
      const ssize_t n = system_.PassRead(fd, buf, count);
      if (n > 0) bytes_read_.append(static_cast<const char*>(buf), static_cast<std::size_t>(n));
      return n;
    };
    system_.close = [this](int fd) {
      if (fd == target_fd_) target_fd_ = -1;
      return system_.PassClose(fd);
    };
  }

  // A whole digesting run as the program does it; the test binary's own name
  // is no command name, so the first operand chooses SHA-256.
  std::string RunDigesting(const std::string& target, const Names& operands) {
    target_ = target;
    target_fd_ = -1;
    reads_ = 0;
    bytes_read_.clear();
    system_.stdout_text.clear();
    ParsedOptions options;
    options.operands = {"sha256sum"};
    options.operands.insert(options.operands.end(), operands.begin(), operands.end());
    Output out(system_);
    EXPECT_TRUE(RunMode(system_, out, options).ok());
    return system_.stdout_text;
  }

  FakeSystem system_;
  std::string target_;
  int target_fd_ = -1;
  std::function<void()> before_open_;
  std::function<int(int read_number)> before_read_;
  int reads_ = 0;
  std::string bytes_read_;  // what the reads of the target returned
};

TEST_F(InProcessFaultsTest, FileChangingSizeWhileReadGetsTheDigestOfTheBytesRead) {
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
    before_read_ = [&](int number) {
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
    EXPECT_EQ(bytes_read_.size(), c.read.size()) << label;
    EXPECT_TRUE(bytes_read_ == c.read) << label;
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

TEST_F(InProcessFaultsTest, EntryGoneBetweenListingAndOpenGetsNoLine) {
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
    before_open_ = [&] { c.change(layout); };
    const std::string out = RunDigesting(layout.Path(c.victim), layout.Operands());
    EXPECT_FALSE(before_open_) << c.victim << ": the fault was not reached";
    EXPECT_EQ(out, layout.Lines(c.printed)) << c.victim;
  }
}

// Some systems let a directory be read like a file; its bytes are no file's
// content.  Here b is a file that its status query says is a directory.
TEST_F(InProcessFaultsTest, ADirectoryIsNeverReadEvenWhereItCouldBe) {
  const Layout layout;
  system_.fstat = [this](int fd, struct stat* st) {
    const int result = system_.PassFstat(fd, st);
    if (fd == target_fd_) st->st_mode = S_IFDIR | 0755;
    return result;
  };
  const std::string out = RunDigesting(layout.Path("b"), layout.Operands());
  EXPECT_EQ(bytes_read_, "");
  EXPECT_EQ(out, layout.Lines({"a", "sub/c", "sub/d", "z"}));
}

TEST_F(InProcessFaultsTest, ReadErrorInTheMiddleOfAListGetsNoLine) {
  // b is two and a half reads long: reads 1 and 2 are full, 3 is short, 4
  // is the end; an error in place of any of them drops b's line, the end one
  // included.
  for (int failing : {1, 2, 3, 4}) {
    const Layout layout;
    WriteWholeFile(layout.Path("b"), PatternedBytes(2 * kFileReadSize + kFileReadSize / 2));
    before_read_ = [failing](int number) { return number == failing ? EIO : 0; };
    const std::string out = RunDigesting(layout.Path("b"), layout.Operands());
    EXPECT_EQ(reads_, failing) << "read " << failing;
    EXPECT_EQ(out, layout.Lines({"a", "sub/c", "sub/d", "z"})) << "read " << failing;
  }
}

}  // namespace
}  // namespace sumbox::test
