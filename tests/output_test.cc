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

}  // namespace
}  // namespace sumbox::test
