// Through the built binary: faults and extremes of the file system, huge
// directories, every byte value in names, a file that grows while it is
// read.  A run must print a true line for each file it read through, nothing
// for the rest, and never crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"
#include "strace_injection.h"

namespace sumbox::test {
namespace {

using Names = std::vector<std::string>;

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

// The file grows between two reads of the run, for certain: strace stops the
// run by SIGSTOP as its second read returns, the test appends, and the run
// goes on.  It reads on to the end the file has when it gets there, not
// only the size the file had when it was opened, and prints the digest of
// the whole.
TEST_F(FileSystemFaultsTest, FileGrowingBetweenReadsIsReadToItsNewEnd) {
  const std::string strace = FindStrace();
  SUMBOX_SKIP_UNLESS_TRACEABLE(strace);
  constexpr std::size_t kStart = std::size_t{4} * 8192, kAppended = 10000;  // four reads, then more
  const std::string content = PatternedBytes(kStart + kAppended);
  const std::string path = dir_.Path("growing");
  WriteWholeFile(path, content.substr(0, kStart));

  const std::string trace = dir_.Path("trace");
  const std::string read = BinaryCallNames().read;
  Process run = Start(UnderStrace(
      strace, As("sha256sum", {"growing"}),
      {"-P", path, "-e", "trace=" + read, "-e", "inject=" + read + ":signal=SIGSTOP:when=2"},
      trace));
  EXPECT_TRUE(WhileStopped(run, trace,
                           [&] {
                             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                             EXPECT_EQ(::write(fd, content.data() + kStart, kAppended),
                                       static_cast<ssize_t>(kAppended));
                             ::close(fd);
                           }))
      << "the run was not stopped after its second read:\n"
      << ReadFile(trace);
  const Result r = run.Wait();

  EXPECT_EQ(r.out, expected::LineOf("sha256sum", content, "growing"))
      << (r.out == expected::LineOf("sha256sum", content.substr(0, kStart), "growing")
              ? "the digest of the size the file had when it was opened"
              : "the digest of no whole content");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace sumbox::test
