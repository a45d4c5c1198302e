// Running a program, above all the built sumbox binary through hard links
// named after its commands, with a chosen argument vector, current
// directory, environment, standard input, output descriptors and SIGPIPE
// state, and collecting what it wrote and how it ended.
#ifndef SUMBOX_TESTS_BINARY_RUNNER_H_
#define SUMBOX_TESTS_BINARY_RUNNER_H_

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace sumbox::test {

// The built binary itself.
std::string BinaryPath();

// Whether the tests, and with them the binary, are built with
// AddressSanitizer, whose runtime needs descriptors, memory and /proc of its
// own, and writes its own warnings to standard error.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Whether SUMBOX_REQUIRE_TEST_TOOLS=1: every tool the tests use is installed.
bool TestToolsRequired();

// Ends a test that cannot run for want of a tool that a machine set up for
// the tests has (debian/control): skipped with `why`, or failed with it when
// the tools are required.  What the machine forbids is a plain GTEST_SKIP.
#define SUMBOX_SKIP_FOR_MISSING_TOOL(why)                           \
  do {                                                              \
    if (::sumbox::test::TestToolsRequired()) GTEST_FAIL() << (why); \
    GTEST_SKIP() << (why);                                          \
  } while (false)

// Hard-links the built binary as `dir`/`name` (replacing an earlier link of
// that name) and returns that path.  Throws when the link cannot be made.
std::string LinkBinary(const std::string& dir, const std::string& name);

// Where standard output or standard error goes.
struct Sink {
  enum class Kind {
    kCaptured,    // a file read back into Result
    kFile,        // `path`, e.g. /dev/full
    kUnreadPipe,  // a pipe whose reading end is already closed
    kDescriptor,  // `fd`, the test's own, e.g. a pipe it reads
  };
  Kind kind = Kind::kCaptured;
  std::string path;
  int fd = -1;

  static Sink File(std::string path) { return {Kind::kFile, std::move(path)}; }
  static Sink UnreadPipe() { return {Kind::kUnreadPipe, {}}; }
  static Sink Descriptor(int fd) { return {Kind::kDescriptor, {}, fd}; }
};

// A resource limit the command starts with: the soft limit `value`, the
// hard one left as it is (lowered to `value` when below it).
struct Limit {
  int resource;  // RLIMIT_NOFILE, ...
  rlim_t value;
};

// The state of SIGPIPE the run starts with.
enum class Sigpipe { kDefault, kIgnored, kBlocked };

struct Invocation {
  std::string program;            // the file to execute
  std::vector<std::string> argv;  // the whole vector; empty means {program}
  bool empty_argv = false;        // execute with argc == 0 instead
  std::string cwd;                // empty: the test's own
  int cwd_fd = -1;                // or this open directory, for one no path short enough names
  std::vector<std::pair<std::string, std::string>> env;  // set or override
  std::vector<std::string> unset_env;
  // Standard input: `stdin_fd` when set, else the file `stdin_path` when
  // set, else `stdin_data`.
  std::string stdin_data;
  std::string stdin_path;
  int stdin_fd = -1;
  Sink out_to, err_to;
  Sigpipe sigpipe = Sigpipe::kDefault;
  std::vector<Limit> limits;
  // Stops at its first instruction under ptrace, for Process::WaitForStop.
  bool traced = false;
};

struct Result {
  std::string out;      // empty unless captured
  std::string err;      // empty unless captured
  int exit_code = -1;   // -1 when killed by a signal
  int term_signal = 0;  // the signal that ended it, or 0
};

// A started command.  Killed and reaped on destruction if not waited for.
class Process {
 public:
  Process(Process&&) noexcept;
  Process& operator=(Process&&) = delete;
  ~Process();

  pid_t pid() const { return pid_; }
  // For a traced command: waits until it stops at its first instruction;
  // false when it ended instead.
  bool WaitForStop();
  // Checks `reached` until it holds, or until the command ends or `limit`
  // has passed; whether it held.  For a state the command is seen in, such
  // as a file it has open, through /proc/pid().
  bool Await(const std::function<bool()>& reached,
             std::chrono::milliseconds limit = std::chrono::minutes(1)) const;
  // Waits until it ends.  Throws when waiting fails.
  Result Wait();

 private:
  friend Process Start(const Invocation& command);
  Process(pid_t pid, std::unique_ptr<TempDir> io, Sink out_to, Sink err_to);
  int Reap(bool* stopped);

  pid_t pid_;
  bool ended_ = false;
  int status_ = 0;
  std::unique_ptr<TempDir> io_;  // the captured streams
  Sink out_to_, err_to_;
};

// Starts `command`; throws when it cannot be started, or its executable or
// any of its descriptors or its directory cannot be set up.
Process Start(const Invocation& command);

Result Execute(const Invocation& command);

// `command` started by the shell after `setup`, such as a ulimit.
Invocation AfterShell(Invocation command, const std::string& setup);

inline constexpr char kUnshare[] = "/usr/bin/unshare";

// `command` in a mount namespace of its own (through kUnshare), with an
// empty /proc that the shell commands `fill` then fill: nothing outside it
// changes.  A missing mount program (96) is told from a mount refused (97).
Invocation WithOwnProc(const Invocation& command, const std::string& fill = "");

// Ends a test whose run of WithOwnProc gave `r`, when it got no /proc of
// its own.
#define SUMBOX_SKIP_WITHOUT_OWN_PROC(r)                                               \
  do {                                                                                \
    if ((r).exit_code == 96) SUMBOX_SKIP_FOR_MISSING_TOOL("no mount");                \
    if ((r).exit_code == 97 || (r).err.starts_with("unshare: ")) {                    \
      GTEST_SKIP() << "no mount namespace with a /proc of its own here: " << (r).err; \
    }                                                                                 \
  } while (false)

// Where a long output `got` first differs from `want`, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want);

// The processes whose parent is `pid` now, as /proc shows them.
std::vector<pid_t> ChildrenOf(pid_t pid);

// Whether process `pid` waits in poll, as /proc shows it: by the number of
// the call it is in, or, under an emulator that makes its own calls, by the
// kernel function it sleeps in.
bool WaitsInPoll(pid_t pid);

// A test with its own temporary directory dir_ on the binary's file system,
// running the binary through hard links in it.
class BinaryTest : public ::testing::Test {
 protected:
  BinaryTest();

  // The binary linked as dir_/`link` (parent directories made; the command
  // name is its last component), with argv {that path, args...}, run in dir_.
  Invocation As(const std::string& link, const std::vector<std::string>& args = {}) const;
  // Runs As(link, args) with `input` on standard input.
  Result Execute(const std::string& link, const std::vector<std::string>& args = {},
                 const std::string& input = "") const;
  Result Execute(const Invocation& command) const { return test::Execute(command); }

  TempDir dir_;
};

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_BINARY_RUNNER_H_
