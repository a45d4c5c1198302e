#include "system/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "fault_injector.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

// Ignores SIGPIPE while it lives, so that a write to a pipe whose reader has
// gone fails with EPIPE instead of ending the test.
class IgnoringSigpipe {
 public:
  IgnoringSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~IgnoringSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  IgnoringSigpipe(const IgnoringSigpipe&) = delete;
  IgnoringSigpipe& operator=(const IgnoringSigpipe&) = delete;

 private:
  struct sigaction saved_ {};
};

// A descriptor left non-blocking by the caller must not lose output when
// the reader is slower than the writer.
TEST(WriteAllTest, WaitsForASlowReaderOnANonBlockingPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  std::string data(1 << 20, '\0');  // far more than a pipe holds
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 4099);

  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
  });
  FaultInjector system;  // no fault: it only counts the attempts
  EXPECT_EQ(WriteAll(system, fds[1], data), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(received == data);
  // Each write that would block is followed by one wait and then one write:
  // never by another write at once.
  const std::vector<Attempt>& log = system.log();
  int would_block = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].call != Call::kWrite || log[i].error != EAGAIN) continue;
    ++would_block;
    ASSERT_LT(i + 2, log.size());
    EXPECT_EQ(log[i + 1].call, Call::kPoll) << "attempt " << i;
    EXPECT_EQ(log[i + 2].call, Call::kWrite) << "attempt " << i;
  }
  EXPECT_GT(would_block, 0) << "the pipe never filled";
  EXPECT_EQ(system.Attempts(Call::kPoll), would_block);
}

// The reader of a full non-blocking pipe leaves while the writer waits: the
// wait reports an error, and the write made after it says the reader has
// gone, not that it would block.
TEST(WriteAllTest, AReaderGoneWhileWaitedForIsAReaderGone) {
  const IgnoringSigpipe ignoring;
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  Descriptor reader(fds[0]);
  const Descriptor writer(fds[1]);
  ASSERT_EQ(::fcntl(writer.get(), F_SETFL, O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  while (::write(writer.get(), block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  FaultInjector system;
  system.Inject({.call = Call::kPoll, .before = [&] { reader = Descriptor(); }});
  // A writer that tried again at once, without waiting, is stopped here.
  system.Inject({.call = Call::kWrite, .error = EIO, .at = 100, .times = kEvery});
  EXPECT_EQ(WriteAll(system, writer.get(), "abc"), EPIPE);
  const std::vector<Attempt>& log = system.log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].error, EAGAIN);
  EXPECT_EQ(log[1].call, Call::kPoll);
  EXPECT_EQ(log[2].call, Call::kWrite);
  EXPECT_EQ(log[2].error, EPIPE);

  // The same through the printing path, whose write error would end the run
  // with a message: the run ends by SIGPIPE instead.
  FaultInjector printing;
  printing.Inject({.call = Call::kWrite, .error = EAGAIN, .fd = STDOUT_FILENO});
  printing.Inject({.call = Call::kPoll, .revents = POLLERR | POLLOUT});
  printing.Inject({.call = Call::kWrite, .error = EPIPE, .at = 2, .fd = STDOUT_FILENO});
  const Status status = Output(printing).PrintUnit("abc\n");
  EXPECT_EQ(status.ending(), RunEnding::Sigpipe());
  EXPECT_EQ(status.message(), "");
}

TEST(WriteAllTest, AWriteThatTakesNothingFailsAtOnce) {
  FaultInjector system;
  system.Inject({.call = Call::kWrite, .fd = STDOUT_FILENO, .short_to = 0});
  // A writer that tried again would get this instead.
  system.Inject({.call = Call::kWrite, .error = EBADF, .at = 2, .times = kEvery});
  EXPECT_EQ(WriteAll(system, STDOUT_FILENO, "abc"), EIO);
  EXPECT_EQ(system.Attempts(Call::kWrite), 1);
}

// Writes to standard output that take at most so many bytes each, from
// `script` in turn and then from its start again, or fail with EINTR for 0;
// the ids of the EINTR faults.
std::vector<FaultId> ScriptWrites(FaultInjector& system, const std::vector<std::size_t>& script) {
  std::vector<FaultId> interrupts;
  const int period = static_cast<int>(script.size());
  for (int i = 0; i < period; ++i) {
    Fault fault{
        .call = Call::kWrite, .at = i + 1, .times = kEvery, .period = period, .fd = STDOUT_FILENO};
    const std::size_t most = script[static_cast<std::size_t>(i)];
    if (most == 0) {
      fault.error = EINTR;
      interrupts.push_back(system.Inject(fault));
    } else {
      fault.short_to = most;
      system.Inject(fault);
    }
  }
  return interrupts;
}

TEST(WriteAllTest, FinishesPartialAndInterruptedWrites) {
  const std::string line = "ba7816bf8f01cfea  a.txt\n";
  const std::string large = PatternedBytes(20000);  // NUL bytes included
  // Each script is used in turn and then from the start again: at most that
  // many bytes a write, or EINTR for 0.
  const struct {
    std::vector<std::size_t> script;
    std::string unit;
  } cases[] = {
      {{1}, line},           {{0, 1}, line}, {{1, 0, 0, 3}, large}, {{0, 0, 0, 8192}, large},
      {{4096, 0, 1}, large},
  };
  for (const auto& c : cases) {
    FaultInjector system;
    const std::vector<FaultId> interrupt_faults = ScriptWrites(system, c.script);
    std::string& written = system.stdout_text;
    const std::string label = "case " + std::to_string(&c - cases);
    EXPECT_EQ(WriteAll(system, STDOUT_FILENO, c.unit), 0) << label;
    EXPECT_TRUE(written == c.unit) << label;
    int interrupts = 0;
    for (const FaultId fault : interrupt_faults) interrupts += system.Injected(fault);
    const bool has_interrupts = std::count(c.script.begin(), c.script.end(), 0) > 0;
    EXPECT_EQ(interrupts > 0, has_interrupts) << label;
    // The same through the printing path digest lines take.
    written.clear();
    Output out(system);
    EXPECT_TRUE(out.PrintUnit(line).ok()) << label;
    EXPECT_EQ(written, line) << label;
  }
}

}  // namespace
}  // namespace sumbox::test
