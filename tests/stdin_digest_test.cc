// DigestStandardInput with faked reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include "core/command_table.h"
#include "core/digest.h"
#include "core/sys.h"
#include "digest/stdin_digest.h"
#include "e2e_util.h"

namespace {

constexpr char kSha256Abc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n";
constexpr char kSha256Empty[] =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n";

// One answer of the faked read: bytes, or a failure with `error`.
struct ReadStep {
  std::string data;
  int error = 0;
};

// Answers for FakeRead, consumed from the front: a step read only in part keeps its remaining
// bytes at the front, and an error step is dropped after failing once, so the next read goes on to
// the following step.
std::deque<ReadStep> g_reads;  // answered in order; then end of input
std::string g_stdout;

// Gives min(count, bytes left in the front step): a step "  ab" read with count 4096 gives 4 bytes
// and is popped. Any descriptor but standard input, or an empty queue, reads as end of input (0).
ssize_t FakeRead(int fd, void* buf, size_t count) {
  if (fd != STDIN_FILENO || g_reads.empty()) return 0;
  ReadStep& step = g_reads.front();
  if (step.error != 0) {
    errno = step.error;
    g_reads.pop_front();
    return -1;
  }
  const size_t n = std::min(count, step.data.size());
  std::memcpy(buf, step.data.data(), n);
  step.data.erase(0, n);
  if (step.data.empty()) g_reads.pop_front();
  return static_cast<ssize_t>(n);
}

// Only standard output is captured; every write to it reports all `count` bytes written.
ssize_t CaptureWrite(int fd, const void* buf, size_t count) {
  if (fd != STDOUT_FILENO) return sys::RealCalls().write(fd, buf, count);
  g_stdout.append(static_cast<const char*>(buf), count);
  return static_cast<ssize_t>(count);
}

class StdinDigestTest : public ::testing::Test {
 protected:
  // Swapping the raw calls routes DigestStandardInput's reads and writes to the fakes; TearDown
  // restores the real calls and empties the globals.
  void SetUp() override {
    sys::Raw().read = FakeRead;
    sys::Raw().write = CaptureWrite;
  }
  void TearDown() override {
    sys::Raw() = sys::RealCalls();
    g_reads.clear();
    g_stdout.clear();
  }
};

TEST_F(StdinDigestTest, PrintsTheDigestOfAllReadUnlessAReadFails) {
  const struct {
    std::deque<ReadStep> reads;
    std::string out;
  } cases[] = {
      {{{"  ab"}, {"c\n"}}, kSha256Abc},
      {{{"", EINTR}, {"abc"}}, kSha256Abc},  // an interrupted read is repeated
      {{}, kSha256Empty},
      {{{"abc"}, {"", EIO}}, ""},
      {{{"", EIO}}, ""},
      {{{"abc"}, {"", EISDIR}, {"def"}}, ""},
  };
  for (const auto& c : cases) {
    // The globals outlive each case, so each one reloads its reads and clears the captured output.
    g_reads = c.reads;
    g_stdout.clear();
    DigestStandardInput(*FindCommand("sha256sum"));
    EXPECT_EQ(g_stdout, c.out) << "case " << (&c - cases);
  }
}

}  // namespace
