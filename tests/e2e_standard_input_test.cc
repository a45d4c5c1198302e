// Through the built binary: the digest of standard input, trimmed of white
// space, read to its end however it arrives (a byte at a time, through a
// descriptor the caller left non-blocking), and no line for one that cannot
// be read; each read asks for 128 KiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"
#include "strace_injection.h"

namespace sumbox::test {
namespace {

using expected::InputLine;

class StandardInputTest : public BinaryTest {};

TEST_F(StandardInputTest, PrintsTheDigestOfTheTrimmedInput) {
  const std::string_view sha256_abc = expected::For("sha256sum").abc;
  const std::string_view sha256_empty = expected::For("sha256sum").empty;
  const std::string_view md5_abc = expected::For("md5sum").abc;
  const struct {
    const char* name;
    std::string input, hex;
  } cases[] = {
      {"sha256sum", "abc", std::string(sha256_abc)},
      {"sha256sum", "abc\n", std::string(sha256_abc)},
      {"sha256sum", "  abc", std::string(sha256_abc)},
      {"sha256sum", "\tabc\r\n", std::string(sha256_abc)},
      {"sha256sum",
       "\xE3\x80\x80"
       "abc\xC2\xA0",
       std::string(sha256_abc)},
      {"sha256sum", "a", expected::HexDigest("sha256sum", "a")},  // one read of one byte
      {"sha256sum", "", std::string(sha256_empty)},
      {"sha256sum", " \t\n\n", std::string(sha256_empty)},
      {"sha256sum", "\xE3\x80\x80", std::string(sha256_empty)},
      {"sha256sum", "a b\n", "c8687a08aa5d6ed2044328fa6a697ab8e96dc34291e8c2034ae8c38e6fcc6d65"},
      {"sha256sum",
       "\xEF\xBB\xBF"
       "abc\n",
       "1c28dc3f1f804a1ad9c9b4b4cf5e2658d16ad4ed08e3020d04a8d2865018947c"},
      {"sha256sum", "abc\xA0", "307664ec84ca46daf0bf11c6be7fd4571b32c00a747b96a9817ff0f7ad1639d5"},
      {"md5sum", "abc\n", std::string(md5_abc)},
      {"md5sum", "\tabc\r\n", std::string(md5_abc)},
      {"md5sum", "abc\xA0", "4445bbe5213122e41a9c6ea06d7027e8"},
  };
  for (const auto& c : cases) {
    const Result r = Execute(c.name, {}, c.input);
    EXPECT_EQ(r.out, InputLine(c.hex)) << c.name << " " << testing::PrintToString(c.input);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(StandardInputTest, LongRunsOfWhiteSpaceAcrossManyReads) {
  std::string run;  // 1.2 MB of white space, over many reads and the hold limit
  for (int i = 0; i < 200000; ++i) run += i % 3 ? " \n" : "\xE3\x80\x80\t";
  const std::string kept = "x" + run + "y";
  const Result r = Execute("sha256sum", {}, run + kept + run);
  EXPECT_EQ(r.out, InputLine(expected::HexDigest("sha256sum", kept)));
  EXPECT_EQ(r.exit_code, 0);
}

// `command` run with a pipe on standard input, non-blocking when
// `non_blocking`: each of `pieces` is written only once the run has read
// everything before it and, for a non-blocking pipe, waits in poll for more.
// Once the run is not seen so, the rest is written at once.
Result FedInPieces(Invocation command, const std::vector<std::string>& pieces, bool non_blocking) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0 || (non_blocking && ::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0)) {
    ADD_FAILURE() << "no pipe for standard input";
    return {};
  }
  command.stdin_fd = fds[0];
  Process run = Start(command);
  bool seen = true;
  for (const std::string& piece : pieces) {
    if (seen) {
      seen = run.Await([&] {
        int unread = -1;
        return ::ioctl(fds[0], FIONREAD, &unread) == 0 && unread == 0 &&
               (!non_blocking || WaitsInPoll(run.pid()));
      });
      EXPECT_TRUE(seen) << (non_blocking ? "the run was not seen waiting in poll before "
                                         : "the run did not read what came before ")
                        << testing::PrintToString(piece);
    }
    // The reading end stays open here, so a write after the run is no SIGPIPE.
    EXPECT_EQ(::write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
  }
  ::close(fds[1]);
  Result r = run.Wait();
  ::close(fds[0]);
  return r;
}

// Each byte is written only once the run has read all before it, so each
// read returns one byte: none of them is the end of the input.
TEST_F(StandardInputTest, InputArrivingOneByteAtATimeIsReadToItsEnd) {
  std::vector<std::string> bytes;
  for (const char byte : std::string(" a\tb c\n")) bytes.emplace_back(1, byte);
  const Result r = FedInPieces(As("sha256sum"), bytes, false);
  EXPECT_EQ(r.out, InputLine(expected::HexDigest("sha256sum", "a\tb c")));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// Each piece is written only once the run has read all before it, found the
// pipe empty (EAGAIN) and is waiting: so it waits twice.
TEST_F(StandardInputTest, NonBlockingStandardInputIsWaitedFor) {
  if (ReadFile("/proc/self/syscall").empty())
    GTEST_SKIP() << "no /proc/PID/syscall to see the run wait for input";
  const Result r = FedInPieces(As("md5sum"), {"  ab", "c\n"}, true);
  EXPECT_EQ(r.out, InputLine(expected::For("md5sum").abc));
  EXPECT_EQ(r.exit_code, 0);
}

// What the run asks of each read of standard input, seen by strace: 128 KiB
// each time, to the end and the read that finds it.
TEST_F(StandardInputTest, EachReadOfStandardInputAsksFor128KiB) {
  const std::string strace = FindStrace();
  SUMBOX_SKIP_UNLESS_TRACEABLE(strace);
  constexpr std::size_t kReadSize = 131072;  // 128 KiB
  constexpr std::size_t kLast = 5000;        // the last read's, short of a whole one

  const std::string input(2 * kReadSize + kLast, 'x');
  dir_.WriteFile("input", input);
  const std::string trace = dir_.Path("trace");
  const std::string read = BinaryCallNames().read;
  Invocation command = As("sha256sum");
  command.stdin_path = dir_.Path("input");
  const Result r = Execute(
      UnderStrace(strace, command, {"-e", "trace=" + read, "-e", "signal=none", "-s", "0"}, trace));
  EXPECT_EQ(r.out, InputLine(expected::HexDigest("sha256sum", input)));
  EXPECT_EQ(r.exit_code, 0);

  // "read(0, ""..., 131072) = 131072": the size asked for, then the size read.
  std::vector<std::pair<std::size_t, std::size_t>> reads;
  for (const TracedCall& call : TracedCalls(trace)) {
    if (call.name != read || !call.arguments.starts_with("0, ")) continue;
    reads.emplace_back(std::stoul(call.arguments.substr(call.arguments.rfind(", ") + 2)),
                       std::stoul(call.result));
  }
  const std::vector<std::pair<std::size_t, std::size_t>> want = {
      {kReadSize, kReadSize}, {kReadSize, kReadSize}, {kReadSize, kLast}, {kReadSize, 0}};
  EXPECT_EQ(reads, want) << ReadFile(trace);
}

TEST_F(StandardInputTest, UnreadableStandardInputPrintsNothing) {
  // Standard input opened on a directory: every read fails with EISDIR.
  Invocation command = As("sha256sum");
  command.stdin_path = dir_.path();
  const Result r = Execute(command);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace sumbox::test
