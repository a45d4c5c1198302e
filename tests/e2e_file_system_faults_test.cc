// Through the built binary: faults and extremes of the file system, huge
// directories, every byte value in names, a file that grows while it is
// read.  A run must print a true line for each file it read through, nothing
// for the rest, and never crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Where two long outputs first differ, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  const std::size_t at = static_cast<std::size_t>(g - got.begin());
  return "first difference at byte " + std::to_string(at) + ": got " +
         testing::PrintToString(got.substr(at, 80)) + ", want " +
         testing::PrintToString(want.substr(at, 80));
}

class FileSystemFaultsTest : public BinaryTest {
 protected:
  Result Sha256(const Names& operands, const std::string& cwd) {
    Invocation command = As("sha256sum", operands);
    command.cwd = cwd;
    return Execute(command);
  }
};

TEST_F(FileSystemFaultsTest, HundredThousandEntriesAllPrintedInByteOrder) {
  constexpr int kCount = 100000;
  dir_.MakeDir("many");
  Names names;
  for (int i = 0; i < kCount; ++i) {
    names.push_back(std::to_string(i));  // byte order is not creation order
    WriteWholeFile(dir_.Path("many/" + names.back()), "");
  }
  std::sort(names.begin(), names.end());
  std::string want;
  for (const std::string& name : names) {
    want += expected::Line(expected::For("sha256sum").empty, name);
  }

  const Result r = Sha256({"*"}, dir_.Path("many"));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kCount);
  EXPECT_TRUE(r.out == want) << FirstDifference(r.out, want);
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

TEST_F(FileSystemFaultsTest, EveryByteValueInNamesIsPrintedUnchanged) {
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
  for (const std::string& name : all) WriteWholeFile(dir_.Path("names/" + name), name);

  auto lines = [](Names names) {
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) out += expected::LineOf("sha256sum", name, name);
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
    const Result r = Sha256(c.operands, dir_.Path("names"));
    EXPECT_TRUE(r.out == c.out) << "operands " << testing::PrintToString(c.operands[0]) << ": "
                                << FirstDifference(r.out, c.out);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(FileSystemFaultsTest, FileGrowingWhileReadGetsTheDigestOfAPrefixItHad) {
  // A writer appends whole 4096-byte blocks at block boundaries while the
  // run reads, so the file's size, and so every prefix a reader can meet, is
  // a multiple of 4096.  Checked: exit status 0, nothing on standard error,
  // exactly one line for the path, and its digest is that of a block-sized
  // prefix of the final content at least as long as the file at the start.
  // The writer starts once the run is seen with the file open, so a longer
  // prefix shows that the file grew while the run read it.
  constexpr std::size_t kBlock = 4096, kStart = 16 << 20, kMax = 32 << 20;
  const std::string content = PatternedBytes(kMax);
  const std::string path = dir_.Path("growing");
  WriteWholeFile(path, content.substr(0, kStart));
  if (!fs::is_directory("/proc/self/fd")) GTEST_SKIP() << "no /proc/PID/fd to see the file open";

  Process run = Start(As("sha256sum", {"growing"}));
  const std::string fds = "/proc/" + std::to_string(run.pid()) + "/fd";
  const bool seen_open = run.Await([&] {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(fds, error)) {
      if (fs::read_symlink(fd.path(), error) == path) return true;
    }
    return false;
  });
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
  const Result r = run.Wait();
  done = true;
  appender.join();

  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  const std::string suffix = "  growing\n";
  ASSERT_EQ(r.out.size(), 64 + suffix.size()) << r.out;
  ASSERT_EQ(r.out.substr(64), suffix);
  const std::string hex = r.out.substr(0, 64);

  expected::Digester running("sha256sum");
  running.Write(std::string_view(content).substr(0, kStart));
  std::size_t matched = 0;
  for (std::size_t length = kStart; length <= size && matched == 0; length += kBlock) {
    if (running.Hex() == hex) matched = length;
    if (length < size) running.Write(std::string_view(content).substr(length, kBlock));
  }
  EXPECT_NE(matched, 0u) << "not the digest of any prefix from " << kStart << " to " << size
                         << " bytes";
  if (!seen_open) GTEST_SKIP() << "the run ended before it was seen with the file open";
  if (matched == kStart) GTEST_SKIP() << "the run read to the end before the writer appended";
}

}  // namespace
}  // namespace sumbox::test
