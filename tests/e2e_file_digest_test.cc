// Through the built binary: digesting files.  One line per file read through
// to its end, in byte order of the paths; nothing for directories, missing
// files and files that cannot be read; links followed, devices and FIFOs
// read, and a file read to the end it has when the run gets there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"
#include "strace_injection.h"

namespace sumbox::test {
namespace {

using expected::Line;

const std::string_view kSha256Empty = expected::For("sha256sum").empty;
const std::string_view kSha256Abc = expected::For("sha256sum").abc;

class FileDigestTest : public BinaryTest {};

// The size of each read of a file, as the manual gives it.
constexpr std::size_t kReadSize = 8192;

TEST_F(FileDigestTest, OneLinePerFileNoneForDirectoriesOrMissingFiles) {
  // Exactly two reads long: bytes i % 251.
  std::string block(2 * kReadSize, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i % 251);
  dir_.WriteFile("block", block);
  dir_.WriteFile("empty", "");
  dir_.WriteFile("with space.txt", "abc");
  dir_.WriteFile("line\nbreak.txt", "abc");
  dir_.MakeDir("sub");
  ASSERT_EQ(::symlink("missing-target", dir_.Path("dangling").c_str()), 0);

  const Result r = Execute("sha256sum", {"empty", "with space.txt", "sub", "line\nbreak.txt",
                                         "block", "dangling", "missing", "sub/"});
  EXPECT_EQ(r.out, expected::LineOf("sha256sum", block, "block") + Line(kSha256Empty, "empty") +
                       Line(kSha256Abc, "line\nbreak.txt") + Line(kSha256Abc, "with space.txt"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// What the run asks of each read of a file, seen by strace: every read asks
// for the whole piece, to the end and the read that finds it.
TEST_F(FileDigestTest, EachReadOfAFileAsksForOnePiece) {
  const std::string strace = FindStrace();
  SUMBOX_SKIP_UNLESS_TRACEABLE(strace);

  const std::string content = PatternedBytes(2 * kReadSize + 3616);
  dir_.WriteFile("file", content);
  const std::string trace = dir_.Path("trace");
  const std::string read = BinaryCallNames().read;
  const Result r =
      Execute(UnderStrace(strace, As("sha256sum", {"file"}),
                          {"-P", dir_.Path("file"), "-e", "trace=" + read, "-s", "0"}, trace));
  EXPECT_EQ(r.out, expected::LineOf("sha256sum", content, "file"));
  EXPECT_EQ(r.exit_code, 0);

  // "read(3, ""..., 8192) = 8192": the size asked for, then the size read.
  std::vector<std::pair<std::size_t, std::size_t>> reads;
  for (const TracedCall& call : TracedCalls(trace)) {
    if (call.name != read) continue;
    reads.emplace_back(std::stoul(call.arguments.substr(call.arguments.rfind(", ") + 2)),
                       std::stoul(call.result));
  }
  const std::vector<std::pair<std::size_t, std::size_t>> want = {
      {kReadSize, kReadSize}, {kReadSize, kReadSize}, {kReadSize, 3616}, {kReadSize, 0}};
  EXPECT_EQ(reads, want) << ReadFile(trace);
}

// The advice to read in sequence reaches the kernel, for a file past the
// default read-ahead window of 128 KiB only, seen by strace.  Its call is
// fadvise64 on most machines, fadvise64_64 on i386.
TEST_F(FileDigestTest, AFilePastTheReadAheadWindowIsAdvisedToBeReadInSequence) {
  const std::string strace = FindStrace();
  SUMBOX_SKIP_UNLESS_TRACEABLE(strace);
  constexpr std::size_t kWindow = 131072;  // 128 KiB
  const struct {
    std::size_t size;
    std::vector<std::string> advice;  // the arguments of each call
  } cases[] = {
      {kWindow, {}},
      {kWindow + 1, {"3, 0, 0, POSIX_FADV_SEQUENTIAL"}},
  };
  for (const auto& c : cases) {
    const std::string content = PatternedBytes(c.size);
    dir_.WriteFile("file", content);
    const std::string trace = dir_.Path("trace");
    const Result r = Execute(
        UnderStrace(strace, As("sha256sum", {"file"}), {"-e", "trace=/^fadvise64(_64)?$"}, trace));
    EXPECT_EQ(r.out, expected::LineOf("sha256sum", content, "file")) << c.size;
    EXPECT_EQ(r.exit_code, 0) << c.size;
    std::vector<std::string> advice;
    for (const TracedCall& call : TracedCalls(trace)) advice.push_back(call.arguments);
    EXPECT_EQ(advice, c.advice) << c.size << " bytes\n" << ReadFile(trace);
  }
}

TEST_F(FileDigestTest, LinksAreFollowedAndDevicesRead) {
  struct stat null {};
  if (::stat("/dev/null", &null) != 0 || !S_ISCHR(null.st_mode))
    GTEST_SKIP() << "no character device /dev/null here";
  dir_.WriteFile("target.txt", "abc");
  dir_.WriteFile("sub/near.txt", "near");
  ASSERT_EQ(::symlink(dir_.Path("target.txt").c_str(), dir_.Path("absolute").c_str()), 0);
  ASSERT_EQ(::symlink("../sub/near.txt", dir_.Path("sub/relative").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", dir_.Path("null").c_str()), 0);
  const struct {
    const char* operand;  // no wildcard: a literal operand
    std::string out;
  } cases[] = {
      {"absolute", Line(kSha256Abc, "absolute")},
      {"sub/relative", expected::LineOf("sha256sum", "near", "sub/relative")},
      {"/dev/null", Line(kSha256Empty, "/dev/null")},  // a device with nothing to read
      {"null", Line(kSha256Empty, "null")},
  };
  for (const auto& c : cases) {
    const Result r = Execute("sha256sum", {c.operand});
    EXPECT_EQ(r.out, c.out) << c.operand;
    EXPECT_EQ(r.err, "") << c.operand;
    EXPECT_EQ(r.exit_code, 0) << c.operand;
  }
}

TEST_F(FileDigestTest, FileWithoutReadPermissionPrintsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the binary as nobody";
  dir_.WriteFile("locked", "abc");
  dir_.WriteFile("open", "abc");
  ASSERT_EQ(::chmod(dir_.Path("locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  Invocation command = As("sha256sum", {"locked", "open"});
  command.argv.insert(command.argv.begin(),
                      {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  command.program = "/usr/bin/setpriv";
  const Result r = Execute(command);
  EXPECT_EQ(r.out, Line(kSha256Abc, "open"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(FileDigestTest, FifoIsReadUntilItsWriterCloses) {
  const std::string fifo = dir_.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string piece(10000, 'p');
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::alarm(60);  // never outlive a reader that does not come
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    for (int i = 0; i < 10 && fd >= 0; ++i) {
      if (::write(fd, piece.data(), piece.size()) < 0) break;
    }
    ::_exit(0);
  }
  const Result r = Execute("sha256sum", {"pipe"});
  int status = 0;
  ::waitpid(writer, &status, 0);
  // sha256 of 100000 bytes of "p"
  EXPECT_EQ(r.out,
            Line("dab89a469d38623fa6e3b930147518f73e74f677563d269ce4683e042962709d", "pipe"));
}

TEST_F(FileDigestTest, ReadErrorPrintsNoLineAndTheRunGoesOn) {
  // Opens as a regular file; reading at offset 0 fails with EIO, as it does
  // here for the test's own.
  constexpr char kUnreadable[] = "/proc/self/mem";
  const int fd = ::open(kUnreadable, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) GTEST_SKIP() << "no procfs, so no " << kUnreadable;
  ASSERT_GE(fd, 0) << kUnreadable << ": " << std::strerror(errno);
  char byte;
  const ssize_t n = ::read(fd, &byte, 1);
  const int error = errno;
  ::close(fd);
  ASSERT_EQ(n, -1) << kUnreadable << " can be read here";
  ASSERT_EQ(error, EIO) << std::strerror(error);

  dir_.WriteFile("a.txt", "abc");
  const Result r = Execute("sha256sum", {kUnreadable, "a.txt"});
  EXPECT_EQ(r.out, Line(kSha256Abc, "a.txt"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(FileDigestTest, FileLargerThanFourGiBGetsTheWholeFilesDigest) {
  // Sparse: takes no disk space, only reading time.
  const int fd = ::open(dir_.Path("big").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // Past 4 GiB by more than any read, and by no power of two.
  ASSERT_EQ(::ftruncate(fd, (off_t{4} << 30) + 8292), 0);
  ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
  ASSERT_EQ(::pwrite(fd, "past 4 GiB", 10, (off_t{4} << 30) + 7), 10);
  ::close(fd);
  // From coreutils and Python's hashlib on the same file.  MD5, the cheapest
  // algorithm, because the 32-bit build runs this test under an emulator.
  EXPECT_EQ(Execute("md5sum", {"big"}).out, Line("aa8ae544a2fd64c0dd5555dcc12c40ab", "big"));
}

TEST_F(FileDigestTest, HundredThousandEntriesAllPrintedInByteOrder) {
  constexpr int kCount = 100000;
  dir_.MakeDir("many");
  std::vector<std::string> names;
  for (int i = 0; i < kCount; ++i) {
    names.push_back(std::to_string(i));  // byte order is not creation order
    WriteWholeFile(dir_.Path("many/" + names.back()), "");
  }
  std::sort(names.begin(), names.end());
  std::string want;
  for (const std::string& name : names) {
    want += Line(kSha256Empty, name);
  }

  Invocation command = As("sha256sum", {"*"});
  command.cwd = dir_.Path("many");
  const Result r = Execute(command);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kCount);
  EXPECT_TRUE(r.out == want) << FirstDifference(r.out, want);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// The file grows between two reads of the run, for certain: strace stops the
// run by SIGSTOP as its second read returns, the test appends, and the run
// goes on.  It reads on to the end the file has when it gets there, not
// only the size the file had when it was opened, and prints the digest of
// the whole.
TEST_F(FileDigestTest, FileGrowingBetweenReadsIsReadToItsNewEnd) {
  const std::string strace = FindStrace();
  SUMBOX_SKIP_UNLESS_TRACEABLE(strace);
  constexpr std::size_t kStart = 4 * kReadSize, kAppended = 10000;  // four reads, then more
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
