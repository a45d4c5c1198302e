// libcrypto failing, in runs that start before libcrypto's first use.
//
// Its own allocations running out: from each allocation of a digest on, in
// turn, and each single allocation of its start-up and of a fetch from its
// provider, the run either still prints the right digest or says "out of
// memory" and fails; never a wrong digest, another message or a crash.  A
// method it cannot give for another reason is said to be so.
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
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct ChildRun {
  bool fault_reached = false;  // the run made at least `fail_from` allocations
  int exit_code = -1;          // -1: it did not exit
  int signal = 0;              // the signal that ended it, or 0
  std::string out, err;
};

// The run of `command` over standard input "abc\n" in a child process, with
// Standard input holds "abc\n".
class AbcOnStandardInput : public FakeSystem {
 protected:
  CallResult<std::size_t> RawRead(int fd, void* buf, std::size_t count) override {
    if (fd != STDIN_FILENO) return RealSystem::RawRead(fd, buf, count);
    if (read_once_) return std::size_t{0};
    read_once_ = true;
    std::memcpy(buf, "abc\n", 4);
    return std::size_t{4};
  }

 private:
  bool read_once_ = false;
};

// libcrypto's allocations failing from the `fail_from`-th after `ready`
// (which readies libcrypto as far as the faults are to spare) on.
ChildRun RunChild(const char* command, bool (*ready)(), long fail_from, bool once = false) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(fds[0]);
    if (!ready()) ::_exit(97);
    g_allocations = 0;
    g_fail_from = fail_from;
    g_fail_once = once;
    AbcOnStandardInput system;
    system.executable_path = std::string("/x/") + command;
    const char* argv[] = {command};
    Output out(system);
    const RunEnding ending = Run(system, out, 1, argv);
    const std::string report = std::string(g_allocations >= fail_from ? "R" : "N") +
                               system.stdout_text + '\0' + system.stderr_text;
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      if (n <= 0) ::_exit(99);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(ending.by_sigpipe ? 98 : ending.exit_status);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
    report.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildRun run;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // A child that ended without its report ended inside the run.
  run.fault_reached = report.empty() || report[0] == 'R';
  const std::size_t nul = report.find('\0');
  if (nul == std::string::npos) return run;
  run.out = report.substr(1, nul - 1);
  run.err = report.substr(nul + 1);
  return run;
}

bool NothingYet() { return true; }
bool Initialised() { return InitCrypto().ok(); }
bool Sha3Fetched() { return ComputeHexDigest(Algorithm::kSha3_256, "").ok(); }

// Runs `command` with libcrypto's allocations failing, from each in turn on
// or each alone (`once`), until past the run's last allocation: every run
// prints the right digest or says "out of memory" and fails, and at least
// one says so.
void ExpectEachFaultIsOutOfMemory(const char* command, bool (*ready)(), bool once) {
  const std::string digest = std::string(expected::For(command).abc) + "\n";
  const ChildRun whole = RunChild(command, ready, 0);
  ASSERT_EQ(whole.out, digest) << command;
  ASSERT_EQ(whole.exit_code, 0) << command;
  int out_of_memory = 0;
  for (long k = 1;; ++k) {
    const ChildRun run = RunChild(command, ready, k, once);
    if (!run.fault_reached) break;  // past the run's last allocation
    const std::string label = std::string(command) +
                              (once ? " failing allocation " : " failing from allocation ") +
                              std::to_string(k) + ", signal " + std::to_string(run.signal);
    if (run.exit_code == 0) {
      EXPECT_EQ(run.out, digest) << label;
      EXPECT_EQ(run.err, "") << label;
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
// not support: the run still says "out of memory", or, where libcrypto
// recovered, prints the right digest.
TEST(CryptoFailureTest, EachSingleAllocationFailingInStartUpAndFetchIsOutOfMemory) {
  ExpectEachFaultIsOutOfMemory("sha3sum256", NothingYet, /*once=*/true);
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
