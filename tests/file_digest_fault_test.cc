// In-process faults aimed at one file while a run digests it, where the
// timing must be exact.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/command_table.h"
#include "core/digest.h"
#include "core/dispatch.h"
#include "core/sys.h"
#include "digest/path_clean.h"
#include "e2e_util.h"
#include "fault_seam.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

std::string Bytes(std::size_t size, unsigned seed = 7) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * seed % 251);
  return bytes;
}

void CreateFile(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
}

std::string Line(const std::string& content, const std::string& path) {
  return StrHash("sha256sum", content) + "  " + path + "\n";
}


// In-process faults aimed at one path: an action before its first open, and
// a hook before each read of it (numbered from 1) that may change the file or
// return an errno to fail that read with.
std::string g_target;
int g_target_fd = -1;
std::function<void()> g_before_open;
std::function<int(int read_number)> g_before_read;
int g_reads = 0;
std::string g_bytes_read;  // what the reads of the target returned

int WatchedOpen(const char* path, int flags) {
  const bool target = path == g_target;
  if (target && g_before_open) std::exchange(g_before_open, nullptr)();
  const int fd = sys::RealCalls().open(path, flags);
  if (target && fd >= 0) g_target_fd = fd;
  return fd;
}

ssize_t WatchedRead(int fd, void* buf, size_t count) {
  if (fd != g_target_fd) return sys::RealCalls().read(fd, buf, count);
  if (g_before_read) {
    if (const int error = g_before_read(++g_reads)) {
      errno = error;
      return -1;
    }
  }
  const ssize_t n = sys::RealCalls().read(fd, buf, count);
  if (n > 0) g_bytes_read.append(static_cast<const char*>(buf), static_cast<std::size_t>(n));
  return n;
}

int WatchedClose(int fd) {
  if (fd == g_target_fd) g_target_fd = -1;
  return sys::RealCalls().close(fd);
}

class InProcessFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::Raw().open = WatchedOpen;
    sys::Raw().read = WatchedRead;
    sys::Raw().close = WatchedClose;
  }
  void TearDown() override {
    g_target.clear();
    g_target_fd = -1;
    g_before_open = nullptr;
    g_before_read = nullptr;
  }
  // A whole digesting run as the program does it; the test binary's own name
  // is no command name, so the first operand chooses SHA-256.  Returning at
  // all means exit status 0: a failed write would have ended the process.
  std::string Run(const std::string& target, const Names& operands) {
    g_target = target;
    g_target_fd = -1;
    g_reads = 0;
    g_bytes_read.clear();
    fault::CapturedStdout out;
    ParsedOptions options;
    options.operands = {"sha256sum"};
    options.operands.insert(options.operands.end(), operands.begin(), operands.end());
    Dispatch(options);
    return out.text();
  }
  fault::RawCallsGuard restore_;
};

TEST_F(InProcessFaultsTest, FileChangingSizeWhileReadGetsTheDigestOfTheBytesRead) {
  // Reads take 8192 bytes; the file starts at 20000: two full reads, a short
  // one, the end.  The change is made just before read number `at`.
  const std::string original = Bytes(20000), more = Bytes(5000, 13);
  const struct {
    int at;
    long truncate_to;  // -1: append `more` instead
    std::string read;  // what the run must have read, and digested
  } cases[] = {
      {1, -1, original + more},
      {3, -1, original + more},
      {4, -1, original + more},  // after the short read, before the end
      {1, 0, ""},
      {2, 10000, original.substr(0, 10000)},
      {2, 8192, original.substr(0, 8192)},
      {3, 0, original.substr(0, 16384)},
  };
  e2e::TempDir dir;
  const std::string path = CleanPath(dir.Path("f"));
  for (const auto& c : cases) {
    CreateFile(path, original);
    g_before_read = [&](int number) {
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
    const std::string out = Run(path, {path});
    const std::string label =
        "change before read " + std::to_string(c.at) + " to " + std::to_string(c.truncate_to);
    EXPECT_EQ(g_bytes_read.size(), c.read.size()) << label;
    EXPECT_TRUE(g_bytes_read == c.read) << label;
    EXPECT_EQ(out, Line(c.read, path)) << label;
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
    for (const std::string& name : names) out += Line(name, Path(name));
    return out;
  }
  Names Operands() const { return {dir.Path("*"), dir.Path("sub/*")}; }
  e2e::TempDir dir;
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
    g_before_open = [&] { c.change(layout); };
    const std::string out = Run(layout.Path(c.victim), layout.Operands());
    EXPECT_FALSE(g_before_open) << c.victim << ": the fault was not reached";
    EXPECT_EQ(out, layout.Lines(c.printed)) << c.victim;
  }
}

TEST_F(InProcessFaultsTest, ReadErrorInTheMiddleOfAListGetsNoLine) {
  // b is 20000 bytes: reads 1 and 2 are full, 3 is short, 4 is the end; an
  // error in place of any of them drops b's line, the end one included.
  for (int failing : {1, 2, 3, 4}) {
    const Layout layout;
    CreateFile(layout.Path("b"), Bytes(20000));
    g_before_read = [failing](int number) { return number == failing ? EIO : 0; };
    const std::string out = Run(layout.Path("b"), layout.Operands());
    EXPECT_EQ(g_reads, failing) << "read " << failing;
    EXPECT_EQ(out, layout.Lines({"a", "sub/c", "sub/d", "z"})) << "read " << failing;
  }
}

}  // namespace
