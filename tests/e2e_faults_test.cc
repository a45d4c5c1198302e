// Faults and extremes of the file system: huge directories, every byte value
// in names, files that change, vanish or fail while a run handles them.  A run
// must print a true line for each file it read through, nothing for the rest,
// and never crash.  Through the built binary where the file system can stage
// the fault; in-process through sys::Raw() where the timing must be exact.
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

// Where two long outputs first differ, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  const std::size_t at = static_cast<std::size_t>(g - got.begin());
  return "first difference at byte " + std::to_string(at) + ": got " +
         testing::PrintToString(got.substr(at, 80)) + ", want " +
         testing::PrintToString(want.substr(at, 80));
}

class E2eFaultsTest : public ::testing::Test {
 protected:
  e2e::Result Sha256(const Names& operands, const std::string& cwd) {
    e2e::Command command;
    command.program = e2e::LinkBinary(dir_.path(), "sha256sum");
    command.argv = {command.program};
    command.argv.insert(command.argv.end(), operands.begin(), operands.end());
    command.cwd = cwd;
    return e2e::Run(command);
  }
  e2e::TempDir dir_;
};

TEST_F(E2eFaultsTest, HundredThousandEntriesAllPrintedInByteOrder) {
  constexpr int kCount = 100000;
  dir_.MakeDir("many");
  Names names;
  for (int i = 0; i < kCount; ++i) {
    names.push_back(std::to_string(i));  // byte order is not creation order
    CreateFile(dir_.Path("many/" + names.back()), "");
  }
  std::sort(names.begin(), names.end());
  std::string expected;
  const std::string empty = StrHash("sha256sum", "") + "  ";
  for (const std::string& name : names) expected += empty + name + "\n";

  const e2e::Result r = Sha256({"*"}, dir_.Path("many"));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kCount);
  EXPECT_TRUE(r.out == expected) << FirstDifference(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// The operand that names `name` alone: wildcard bytes escaped, which makes
// it a pattern; other names stay literal operands.
std::string Escaped(const std::string& name) {
  std::string operand;
  for (char c : name) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') operand += '\\';
    operand += c;
  }
  return operand;
}

TEST_F(E2eFaultsTest, EveryByteValueInNamesIsPrintedUnchanged) {
  // "f" and each byte but NUL and "/"; then all those bytes in one name
  // (254 bytes), and reversed with one more byte: 255, the longest name.
  Names single, all;
  std::string every;
  for (int b = 1; b < 256; ++b) {
    if (b == '/') continue;
    every += static_cast<char>(b);
    single.push_back(std::string("f") + static_cast<char>(b));
  }
  all = single;
  all.push_back(every);
  all.push_back(std::string(every.rbegin(), every.rend()) + "~");
  ASSERT_EQ(all.back().size(), 255u);
  dir_.MakeDir("names");
  for (const std::string& name : all) CreateFile(dir_.Path("names/" + name), name);

  auto lines = [](Names names) {
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) out += Line(name, name);
    return out;
  };
  Names each;
  for (const std::string& name : all) each.push_back(Escaped(name));
  const struct {
    Names operands;
    std::string out;
  } cases[] = {
      {{"*"}, lines(all)},
      {each, lines(all)},
      // One character: a byte that is no UTF-8 sequence on its own counts as one.
      {{"f?"}, lines(single)},
      {{"[^f]*"}, lines({all[all.size() - 2], all.back()})},
  };
  for (const auto& c : cases) {
    const e2e::Result r = Sha256(c.operands, dir_.Path("names"));
    EXPECT_TRUE(r.out == c.out) << "operands " << testing::PrintToString(c.operands[0]) << ": "
                                << FirstDifference(r.out, c.out);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(E2eFaultsTest, FileGrowingWhileReadGetsTheDigestOfAPrefixItHad) {
  // A writer appends whole 4096-byte blocks at block boundaries while the
  // run reads, so the file's size, and so every prefix a reader can meet, is
  // a multiple of 4096.  Checked: exit status 0, nothing on standard error,
  // exactly one line for the path, and its digest is that of a block-sized
  // prefix of the final content at least as long as the file at the start.
  constexpr std::size_t kBlock = 4096, kStart = 16 << 20, kMax = 32 << 20;
  const std::string content = Bytes(kMax);
  const std::string path = dir_.Path("growing");
  CreateFile(path, content.substr(0, kStart));

  std::atomic<bool> done{false};
  std::atomic<std::size_t> size{kStart};
  std::thread appender([&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    while (fd >= 0 && !done && size < kMax) {
      if (::write(fd, content.data() + size, kBlock) != static_cast<ssize_t>(kBlock)) break;
      size += kBlock;
      std::this_thread::sleep_for(std::chrono::microseconds(50));  // slower than the reader
    }
    if (fd >= 0) ::close(fd);
  });
  const e2e::Result r = Sha256({"growing"}, dir_.path());
  done = true;
  appender.join();

  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  const std::string suffix = "  growing\n";
  ASSERT_EQ(r.out.size(), 64 + suffix.size()) << r.out;
  ASSERT_EQ(r.out.substr(64), suffix);
  const std::string hex = r.out.substr(0, 64);

  Digest running(*FindCommand("sha256sum")), prefix(*FindCommand("sha256sum"));
  running.Write(content.data(), kStart);
  std::size_t matched = 0;
  for (std::size_t length = kStart; length <= size && matched == 0; length += kBlock) {
    prefix.CopyFrom(running);
    if (HexEncode(prefix.Sum()) == hex) matched = length;
    if (length < size) running.Write(content.data() + length, kBlock);
  }
  EXPECT_NE(matched, 0u) << "not the digest of any prefix from " << kStart << " to " << size
                         << " bytes";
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
