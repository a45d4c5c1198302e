// Through the built binary under resource limits: runs that cannot go on as
// they should (out of descriptors, memory or file size) say so and fail,
// instead of passing for a run that found nothing; each descriptor is given
// back, so more files than the limit allows open at once are all read; deep
// operands run in a small stack.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "deep_operands.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {

class LimitsTest : public BinaryTest {};

TEST_F(LimitsTest, RunningOutOfDescriptorsEndsTheRunWithAMessage) {
  // The sanitizer runtime's own checks misfire without a descriptor to spare.
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer runtime cannot run with four descriptors";
  dir_.WriteFile("a.txt", "abc");
  dir_.WriteFile("b.txt", "abc");
  // Runs the limits leave just enough for, a file to open and nothing to
  // open: where they fail, something besides sumbox (a dynamic loader, an
  // emulator) needs descriptors of its own.
  const Result control = Execute(AfterShell(As("sha256sum", {"a.txt"}), "ulimit -n 4"));
  if (control.exit_code != 0) GTEST_SKIP() << "cannot run with four descriptors: " << control.err;
  const Result bare = Execute(AfterShell(As("sha256sum", {"-author"}), "ulimit -n 3"));
  if (bare.exit_code != 0) {
    GTEST_SKIP() << "cannot run with three descriptors: status " << bare.exit_code << ", signal "
                 << bare.term_signal << ", " << bare.err;
  }

  const struct {
    std::vector<std::string> operands;
    const char* unopened;
  } cases[] = {
      {{"a.txt"}, "a.txt"},       // the file to digest
      {{"a.txt", "*.txt"}, "."},  // the directory to list, before any file
      {{"b.txt", "./*.txt"}, "."},
  };
  for (const auto& c : cases) {
    const Result r = Execute(AfterShell(As("sha256sum", c.operands), "ulimit -n 3"));
    EXPECT_EQ(r.out, "") << c.operands.back();
    EXPECT_EQ(r.err, std::string("cannot open ") + c.unopened + ": Too many open files\n");
    EXPECT_EQ(r.exit_code, 1) << c.operands.back();
  }
}

// Each directory listed and each file digested gives its descriptor back:
// more of them than the limit allows open at once are all read.
TEST_F(LimitsTest, MoreDirectoriesAndFilesThanDescriptorsAreAllRead) {
  constexpr char kLimit[] = "ulimit -n 20";
  constexpr int kCount = 64;  // well past the limit
  std::string files, directories;
  for (int i = 0; i < kCount; ++i) {
    const std::string n = std::to_string(10 + i);
    dir_.WriteFile("f" + n, n);
    dir_.WriteFile("d" + n + "/x", n);
    files += expected::LineOf("sha256sum", n, "f" + n);
    directories += expected::LineOf("sha256sum", n, "d" + n + "/x");
  }
  // As above: where this fails, something besides sumbox needs descriptors.
  const Result control = Execute(AfterShell(As("sha256sum", {"f10"}), kLimit));
  if (control.exit_code != 0) GTEST_SKIP() << "cannot run under " << kLimit << ": " << control.err;

  const struct {
    const char* operand;
    const std::string& out;
  } cases[] = {{"f*", files}, {"d*/x", directories}};
  for (const auto& c : cases) {
    const Result r = Execute(AfterShell(As("sha256sum", {c.operand}), kLimit));
    EXPECT_TRUE(r.out == c.out) << c.operand << ": " << std::count(r.out.begin(), r.out.end(), '\n')
                                << " lines";
    EXPECT_EQ(r.err, "") << c.operand;
    EXPECT_EQ(r.exit_code, 0) << c.operand;
  }
}

// A path passed over gives its descriptor back too: a directory among the
// matches, and a file whose read fails.  Under a limit of 20 descriptors,
// more of them than that come before a file that must still be digested.
TEST_F(LimitsTest, PathsPassedOverGiveTheirDescriptorsBack) {
  const std::vector<Limit> limit = {{RLIMIT_NOFILE, 20}};
  dir_.WriteFile("many/file", "abc");
  for (int i = 10; i < 50; ++i) dir_.MakeDir("many/d" + std::to_string(i));
  // Each opens as a regular file, and reading it at offset 0 fails with EIO.
  std::vector<std::string> operands;
  operands.reserve(21);
  for (int i = 0; i < 20; ++i) operands.push_back("/proc/" + Repeated("./", i) + "self/mem");
  const int mem = ::open(operands[0].c_str(), O_RDONLY | O_CLOEXEC);
  char byte;
  if (mem < 0 || ::read(mem, &byte, 1) != -1 || errno != EIO) {
    GTEST_SKIP() << "no " << operands[0] << " that opens and fails to read with EIO";
  }
  ::close(mem);
  operands.emplace_back("file");
  // Where this fails, something besides sumbox needs descriptors.
  Invocation control = As("sha256sum", {"file"});
  control.cwd = dir_.Path("many");
  control.limits = limit;
  const Result alone = Execute(control);
  if (alone.exit_code != 0) GTEST_SKIP() << "cannot run with 20 descriptors: " << alone.err;

  const std::vector<std::string> cases[] = {{"*"}, operands};
  for (const auto& c : cases) {
    Invocation command = As("sha256sum", c);
    command.cwd = dir_.Path("many");
    command.limits = limit;
    const Result r = Execute(command);
    EXPECT_EQ(r.out, expected::Line(expected::For("sha256sum").abc, "file")) << c[0];
    EXPECT_EQ(r.err, "") << c[0];
    EXPECT_EQ(r.exit_code, 0) << c[0];
  }
}

TEST_F(LimitsTest, RunningOutOfMemoryEndsTheRunWithAMessage) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under a memory limit";
  constexpr char kLimit[] = "ulimit -v 10000";
  const Result control = Execute(AfterShell(As("sha256sum"), kLimit));
  if (control.exit_code != 0) GTEST_SKIP() << "cannot run under " << kLimit << ": " << control.err;

  // More names than the limit leaves room for.
  dir_.MakeDir("many");
  for (int i = 0; i < 60000; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 200 - name.size(), '0');
    const int fd = ::open(dir_.Path("many/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  Invocation command = AfterShell(As("sha256sum", {"*"}), kLimit);
  command.cwd = dir_.Path("many");
  const Result r = Execute(command);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "out of memory\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(LimitsTest, FileSizeLimitIsAWriteError) {
  std::string all;
  for (int i = 0; i < 20; ++i) {
    std::string name = "f";
    name += std::to_string(100 + i);
    dir_.WriteFile(name, name);
    all += expected::Line(expected::HexDigest("sha256sum", name), name);
  }
  Invocation command = AfterShell(As("sha256sum", {"f*"}), "ulimit -f 1");
  command.out_to = Sink::File(dir_.Path("out"));
  const Result r = Execute(command);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.err, "write error: File too large\n");
  EXPECT_EQ(r.exit_code, 1);
  // What the file system took before the limit: the start of the output.
  const std::string out = ReadFile(dir_.Path("out"));
  EXPECT_FALSE(out.empty());
  EXPECT_LT(out.size(), all.size());
  EXPECT_EQ(all.substr(0, out.size()), out);
}

// The real binary under a 1 MiB stack: deep operands must not exhaust it.
TEST_F(LimitsTest, DeepOperandsRunInASmallStack) {
  const std::string chain = Repeated("d/", 199) + "d";
  dir_.WriteFile(chain + "/f", "abc");
  dir_.WriteFile("a.txt", "abc");
  const Result r =
      Execute(AfterShell(As("sha256sum",
                            {
                                "*/" + chain.substr(2) + "/f",  // 200 levels, all there
                                Starred("/d", 9999),            // the limit; the chain ends before
                                Starred("/d", 10000),
                                Starred("/", 100000),
                                "a.txt",
                            }),
                         "ulimit -s 1024"));
  const std::string_view abc = expected::For("sha256sum").abc;
  EXPECT_EQ(r.out, expected::Line(abc, "a.txt") + expected::Line(abc, chain + "/f"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace sumbox::test
