// libcrypto failing, in runs that start before libcrypto's first use.
//
// Its own allocations running out: from each allocation of a digest on, in
// turn, and each single allocation of its start-up, of the making of its
// default context and of a fetch from its provider, the run says "out of
// memory" and fails; never a digest, not even the right one from a method
// libcrypto made while one of its allocations failed, another message or a
// crash.  libcrypto failing with nothing in its error queue is out of memory
// too.  A method it cannot give for another reason is said to be so.
//
// A program of its own: libcrypto takes a replacement allocator only before
// its first allocation, so main() routes its allocations before anything
// else, as the program's own main() does, and each run is a forked child of
// a parent that never calls libcrypto.  The children use no file: nothing is
// left behind.
//
// Allocations failing from one on are made to start after a fetch from the
// provider: failing all of them from a point in the fetch on can crash
// inside libcrypto 3.0 itself.
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/provider.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "digesting/message_digest.h"
#include "expected_output.h"
#include "fake_system.h"
#include "run/run.h"
#include "test_values.h"

namespace sumbox::test {
namespace {

// In a child: libcrypto's allocations fail from the `g_fail_from`-th on, or
// only that one when `g_fail_once` (0: none fails); `g_allocations` counts
// them.  The program routes libcrypto's allocations through these, as the
// program's own main() does through the C library's.
long g_fail_from = 0;
bool g_fail_once = false;
long g_allocations = 0;

bool AllocationFails() {
  ++g_allocations;
  if (g_fail_from == 0) return false;
  return g_fail_once ? g_allocations == g_fail_from : g_allocations >= g_fail_from;
}

void* Malloc(std::size_t size) { return AllocationFails() ? nullptr : std::malloc(size); }
void* Realloc(void* block, std::size_t size) {
  return AllocationFails() ? nullptr : std::realloc(block, size);
}

// How a forked child ended, and what it reported through its pipe.
struct ChildEnding {
  int exit_code = -1;  // -1: it did not exit
  int signal = 0;      // the signal that ended it, or 0
  std::string report;  // empty when it ended before reporting
};

// Runs `body` in a child process, which reports what `body` puts in its
// string and exits with the status `body` returns, or 96 when it threw.
ChildEnding InChild(const std::function<int(std::string* report)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(fds[0]);
    std::string report;
    int status = 96;  // what `body` threw ended it
    try {
      status = body(&report);
    } catch (...) {
      // Never back into the parent's tests.
    }
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      if (n <= 0) ::_exit(99);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  ChildEnding ending;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
    ending.report.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) ending.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

// Makes libcrypto's allocations in this child fail from the `fail_from`-th
// on, or only that one when `once`, counting from now.
void ArmFaults(long fail_from, bool once) {
  g_allocations = 0;
  g_fail_from = fail_from;
  g_fail_once = once;
}

struct ChildRun {
  bool fault_reached = false;  // the run made at least `fail_from` allocations
  long allocations = 0;        // how many it made
  int exit_code = -1;          // -1: it did not exit
  int signal = 0;              // the signal that ended it, or 0
  std::string out, err;
};

// Standard input holds "abc\n".
class AbcOnStandardInput : public FakeSystem {
 protected:
  CallResult<std::size_t> RawRead(int fd, void* buf, std::size_t count) override {
    if (fd != STDIN_FILENO) return FakeSystem::RawRead(fd, buf, count);
    if (read_once_) return std::size_t{0};
    read_once_ = true;
    std::memcpy(buf, "abc\n", 4);
    return std::size_t{4};
  }

 private:
  bool read_once_ = false;
};

// The run of `command` over standard input "abc\n" in a child process, with
// libcrypto's allocations failing from the `fail_from`-th after `ready`
// (which readies libcrypto as far as the faults are to spare) on.
ChildRun RunChild(const char* command, bool (*ready)(), long fail_from, bool once = false) {
  const ChildEnding ending = InChild([&](std::string* report) {
    if (!ready()) return 97;
    ArmFaults(fail_from, once);
    AbcOnStandardInput system;
    system.executable_path = std::string("/x/") + command;
    const char* argv[] = {command};
    Output out(system);
    const RunEnding run = Run(system, out, 1, argv);
    *report = std::string(g_allocations >= fail_from ? "R" : "N") + std::to_string(g_allocations) +
              ' ' + system.stdout_text + '\0' + system.stderr_text;
    return run.by_sigpipe ? 98 : run.exit_status;
  });
  ChildRun run;
  run.exit_code = ending.exit_code;
  run.signal = ending.signal;
  // A child that ended without its report ended inside the run.
  run.fault_reached = ending.report.empty() || ending.report[0] == 'R';
  const std::size_t space = ending.report.find(' ');
  const std::size_t nul = ending.report.find('\0');
  if (space == std::string::npos || nul == std::string::npos) return run;
  run.allocations = std::stol(ending.report.substr(1, space - 1));
  run.out = ending.report.substr(space + 1, nul - space - 1);
  run.err = ending.report.substr(nul + 1);
  return run;
}

bool NothingYet() { return true; }
bool Initialised() { return InitCrypto().ok(); }
bool Sha3Fetched() { return ComputeHexDigest(Algorithm::kSha3_256, "").ok(); }

// Where a sweep of faults ends: past the run's last allocation, or once
// libcrypto has gone on past eight faults in a row as if nothing had failed
// (as many allocations as the whole run, give or take a few).
enum class SweepEnd { kLastAllocation, kPassedOver };
constexpr int kPassedOverToEnd = 8;

// Runs `command` with libcrypto's allocations failing, from each in turn on
// or each alone (`once`), until `end`: every run whose fault was reached says
// "out of memory" and fails, even where libcrypto passed over the fault and
// would have given the right digest, since what it made while running out is
// not trusted.
void ExpectEachFaultIsOutOfMemory(const char* command, bool (*ready)(), bool once,
                                  SweepEnd end = SweepEnd::kLastAllocation) {
  const std::string digest = expected::InputLine(expected::For(command).abc);
  const ChildRun whole = RunChild(command, ready, 0);
  ASSERT_EQ(whole.out, digest) << command;
  ASSERT_EQ(whole.exit_code, 0) << command;
  int out_of_memory = 0;
  for (long k = 1, passed_over = 0; passed_over < kPassedOverToEnd; ++k) {
    const ChildRun run = RunChild(command, ready, k, once);
    if (!run.fault_reached) break;  // past the run's last allocation
    const bool went_on = std::labs(run.allocations - whole.allocations) <= 8;
    if (end == SweepEnd::kPassedOver) passed_over = went_on ? passed_over + 1 : 0;
    const std::string label = std::string(command) +
                              (once ? " failing allocation " : " failing from allocation ") +
                              std::to_string(k) + ", signal " + std::to_string(run.signal);
    if (run.exit_code == 0) {
      EXPECT_EQ(run.out, digest) << label;
      EXPECT_EQ(run.err, "") << label;
      ADD_FAILURE() << label << ": a digest from a libcrypto that ran out";
    } else {
      ++out_of_memory;
      EXPECT_EQ(run.exit_code, 1) << label;
      EXPECT_EQ(run.out, "") << label;
      EXPECT_EQ(run.err, "out of memory\n") << label;
    }
    if (::testing::Test::HasFailure()) return;  // one account of a fault is enough
  }
  EXPECT_GT(out_of_memory, 0) << command << ": no allocation was made to fail";
}

TEST(CryptoFailureTest, RunningOutInADigestIsOutOfMemory) {
  const struct {
    const char* command;
    bool (*ready)();
  } cases[] = {
      {"sha256sum", NothingYet},    // libcrypto starts up, then as below
      {"sha256sum", Initialised},   // its method is made of direct functions, then a state
      {"sha3sum256", Sha3Fetched},  // its method is fetched once; then a state
  };
  for (const auto& c : cases) {
    ExpectEachFaultIsOutOfMemory(c.command, c.ready, /*once=*/false);
    if (::testing::Test::HasFailure()) return;
  }
}

// One allocation failing at a time, at each point of libcrypto's start-up
// and of the SHA3-256 fetch, which libcrypto may report as a method it does
// not support, or pass over and fetch the method all the same: the run still
// says "out of memory".
TEST(CryptoFailureTest, EachSingleAllocationFailingInStartUpAndFetchIsOutOfMemory) {
  ExpectEachFaultIsOutOfMemory("sha3sum256", NothingYet, /*once=*/true);
}

// The part of the above before libcrypto first passes over a fault: its
// start-up, the making of its default context (a fetch that went on with a
// context whose making ran out of memory would crash) and the start of the
// fetch, where it gives up for what looks like another reason, a method it
// cannot fetch.
TEST(CryptoFailureTest, EachSingleAllocationFailingBeforeLibcryptoPassesOverOneIsOutOfMemory) {
  ExpectEachFaultIsOutOfMemory("sha3sum256", NothingYet, /*once=*/true, SweepEnd::kPassedOver);
}

// With SHA3-256 fetched, the provider's methods are built and a fetch of
// SHA3-512 makes a few allocations, most of which libcrypto passes over,
// giving a method all the same: one made while it ran out, so not trusted.
TEST(CryptoFailureTest, AMethodFetchedWhileAnAllocationFailedIsNotTrusted) {
  ExpectEachFaultIsOutOfMemory("sha3sum512", Sha3Fetched, /*once=*/true);
}

// libcrypto started; then a SHA-256 state lost an allocation.  Asked again,
// InitCrypto() does not call libcrypto ready.
TEST(CryptoFailureTest, InitCryptoAfterAnAllocationFailedIsOutOfMemory) {
  const ChildEnding ending = InChild([](std::string* report) {
    if (!Initialised() || !ComputeHexDigest(Algorithm::kSha256, "").ok()) return 97;
    ArmFaults(1, /*once=*/true);
    const bool digest_failed = !ComputeHexDigest(Algorithm::kSha256, "abc").ok();
    const Status again = InitCrypto();
    *report = (digest_failed ? "digest failed; " : "digest made; ") +
              (again.ok() ? std::string("ready") : again.message());
    return 0;
  });
  EXPECT_EQ(ending.exit_code, 0);
  EXPECT_EQ(ending.report, "digest failed; out of memory");
}

// No thread-local key is left: libcrypto can neither start up nor queue an
// error saying why, and none of its allocations failed.
bool NoThreadKeyLeft() {
  pthread_key_t key;
  while (::pthread_key_create(&key, nullptr) == 0) {
  }
  return true;
}

TEST(CryptoFailureTest, AFailureWithNothingInTheErrorQueueIsOutOfMemory) {
  for (const char* command : {"sha256sum", "sha3sum256"}) {
    const ChildRun run = RunChild(command, NoThreadKeyLeft, 0);
    EXPECT_EQ(run.signal, 0) << command;
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_EQ(run.out, "") << command;
    EXPECT_EQ(run.err, "out of memory\n") << command;
  }
}

// Only the null provider, which has no digest, is loaded.
bool NullProviderOnly() { return InitCrypto().ok() && OSSL_PROVIDER_load(nullptr, "null"); }

TEST(CryptoFailureTest, AMethodThatCannotBeFetchedIsNotOutOfMemory) {
  const ChildRun run = RunChild("sha3sum256", NullProviderOnly, 0);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("libcrypto cannot compute digests: ", 0), 0u) << run.err;
}

}  // namespace
}  // namespace sumbox::test

int main(int argc, char** argv) {
  // First of all: once libcrypto has allocated, its allocator stays.
  const bool replaced =
      sumbox::RouteCryptoAllocations({sumbox::test::Malloc, sumbox::test::Realloc});
  ::testing::InitGoogleTest(&argc, argv);
  if (!replaced) {
    (void)std::fputs("libcrypto allocated before main(): its allocator cannot be replaced\n",
                     stderr);
    return 1;
  }
  return RUN_ALL_TESTS();
}
