// Through the built binary: callers that hand the program a hostile
// environment or a non-blocking standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {

class HostileCallerTest : public BinaryTest {};

TEST_F(HostileCallerTest, LibcryptoAndCLibraryVariablesChangeNoDigest) {
  // A configuration that would make every digest fetch fail.
  dir_.WriteFile("fips.cnf",
                 "openssl_conf = openssl_init\n[openssl_init]\nalg_section = algs\n"
                 "[algs]\ndefault_properties = fips=yes\n");
  dir_.MakeDir("empty");
  const std::pair<std::string, std::string> hostile[] = {
      // Claims every CPU feature: libcrypto would run instructions this CPU lacks.
      {"OPENSSL_ia32cap", "0xffffffffffffffff:0xffffffffffffffff"},
      {"OPENSSL_ia32cap", "~0:~0"},
      {"OPENSSL_ia32cap", "0:0"},
      {"OPENSSL_CONF", dir_.Path("fips.cnf")},
      {"OPENSSL_CONF_INCLUDE", dir_.Path("empty")},
      {"OPENSSL_MODULES", dir_.Path("empty")},
      {"OPENSSL_ENGINES", dir_.Path("empty")},
      {"OPENSSL_TRACE", "ALL"},
      {"SSL_CERT_FILE", dir_.Path("fips.cnf")},
      {"SSL_CERT_DIR", dir_.Path("empty")},
      {"CTLOG_FILE", dir_.Path("fips.cnf")},
      {"RANDFILE", dir_.Path("empty")},
      {"HOME", dir_.Path("empty")},
      {"GLIBC_TUNABLES", "glibc.malloc.perturb=165:glibc.malloc.check=3"},
  };
  for (const auto& variable : hostile) {
    for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
      Invocation command = As(std::string(algorithm.command));
      command.stdin_data = "abc";
      command.env = {variable};
      const Result r = Execute(command);
      const std::string label =
          variable.first + "=" + variable.second + " " + std::string(algorithm.command);
      EXPECT_EQ(r.term_signal, 0) << label;
      EXPECT_EQ(r.out, expected::InputLine(algorithm.abc)) << label;
      EXPECT_EQ(r.err, "") << label;
      EXPECT_EQ(r.exit_code, 0) << label;
    }
  }
}

TEST_F(HostileCallerTest, NonBlockingStandardInputIsWaitedFor) {
  if (ReadFile("/proc/self/syscall").empty())
    GTEST_SKIP() << "no /proc/PID/syscall to see the run wait for input";
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  Invocation command = As("md5sum");
  command.stdin_fd = fds[0];
  Process run = Start(command);
  // Each piece is written only once the run has read all before it, found
  // the pipe empty (EAGAIN) and is waiting: so it waits twice.
  bool waiting = true;  // once it is not seen waiting, the rest is written at once
  for (const std::string_view piece : {"  ab", "c\n"}) {
    if (waiting) {
      waiting = run.Await([&] {
        int unread = -1;
        return ::ioctl(fds[0], FIONREAD, &unread) == 0 && unread == 0 && WaitsInPoll(run.pid());
      });
      EXPECT_TRUE(waiting) << "the run was not seen waiting in poll before "
                           << testing::PrintToString(piece);
    }
    EXPECT_EQ(::write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
  }
  ::close(fds[1]);
  const Result r = run.Wait();
  ::close(fds[0]);
  EXPECT_EQ(r.out, expected::InputLine(expected::For("md5sum").abc));
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace sumbox::test
