// PrintStandardInputDigest with faked reads.
#include "digesting/standard_input_digest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include "fake_system.h"

namespace sumbox::test {
namespace {

constexpr char kSha256Abc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n";
constexpr char kSha256Empty[] =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n";

// One answer of the faked read: bytes, or a failure with `error`.
struct ReadStep {
  std::string data;
  int error = 0;
};

// Standard input answers `reads` in order, then its end; waiting on it
// fails.
class ScriptedInput : public FakeSystem {
 public:
  explicit ScriptedInput(std::deque<ReadStep> reads) : reads_(std::move(reads)) {}

 protected:
  ssize_t RawRead(int fd, void* buf, std::size_t count) override {
    if (fd != STDIN_FILENO || reads_.empty()) return 0;
    ReadStep& step = reads_.front();
    if (step.error != 0) {
      errno = step.error;
      reads_.pop_front();
      return -1;
    }
    const std::size_t n = std::min(count, step.data.size());
    std::memcpy(buf, step.data.data(), n);
    step.data.erase(0, n);
    if (step.data.empty()) reads_.pop_front();
    return static_cast<ssize_t>(n);
  }
  int RawPoll(pollfd*, nfds_t, int) override {
    errno = ENOMEM;
    return -1;
  }

 private:
  std::deque<ReadStep> reads_;
};

TEST(PrintStandardInputDigestTest, PrintsTheDigestOfAllReadUnlessAReadFails) {
  const struct {
    std::deque<ReadStep> reads;  // answered in order; then end of input
    std::string out;
  } cases[] = {
      {{{"  ab"}, {"c\n"}}, kSha256Abc},
      {{{"", EINTR}, {"abc"}}, kSha256Abc},  // an interrupted read is repeated
      {{}, kSha256Empty},
      {{{"abc"}, {"", EIO}}, ""},
      {{{"", EIO}}, ""},
      {{{"abc"}, {"", EISDIR}, {"def"}}, ""},
      // No data yet, and the descriptor cannot be waited for: a failed read.
      {{{"abc"}, {"", EAGAIN}, {"def"}}, ""},
  };
  for (const auto& c : cases) {
    ScriptedInput system(c.reads);
    Output out(system);
    EXPECT_TRUE(PrintStandardInputDigest(system, out, Algorithm::kSha256).ok());
    EXPECT_EQ(system.stdout_text, c.out) << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace sumbox::test
