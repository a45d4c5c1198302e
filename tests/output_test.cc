#include "system/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "fake_system.h"
#include "system/real_system.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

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
  RealSystem system;
  EXPECT_EQ(WriteAll(system, fds[1], data), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(received == data);
}

TEST(WriteAllTest, AWriteThatTakesNothingFailsAtOnce) {
  class TakesNothing : public FakeSystem {
   public:
    int writes = 0;

   protected:
    ssize_t RawWrite(int, const void*, std::size_t) override {
      if (++writes == 1) return 0;
      errno = EBADF;  // a writer that tried again would get this instead
      return -1;
    }
  } system;
  EXPECT_EQ(WriteAll(system, STDOUT_FILENO, "abc"), EIO);
  EXPECT_EQ(system.writes, 1);
}

// Standard output takes at most so many bytes a write, from `script` in turn
// and then from its start again, or fails with EINTR for 0.
class ScriptedWrites : public FakeSystem {
 public:
  explicit ScriptedWrites(std::vector<std::size_t> script) : script_(std::move(script)) {}
  int interrupts = 0;

 protected:
  ssize_t RawWrite(int fd, const void* buf, std::size_t count) override {
    if (fd != STDOUT_FILENO) return FakeSystem::RawWrite(fd, buf, count);
    const std::size_t most = script_[step_++ % script_.size()];
    if (most == 0) {
      ++interrupts;
      errno = EINTR;
      return -1;
    }
    return FakeSystem::RawWrite(fd, buf, std::min(count, most));
  }

 private:
  std::vector<std::size_t> script_;
  std::size_t step_ = 0;
};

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
    ScriptedWrites system(c.script);
    std::string& written = system.stdout_text;
    const int& interrupts = system.interrupts;
    const std::string label = "case " + std::to_string(&c - cases);
    EXPECT_EQ(WriteAll(system, STDOUT_FILENO, c.unit), 0) << label;
    EXPECT_TRUE(written == c.unit) << label;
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
