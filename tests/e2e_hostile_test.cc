// End-to-end: callers that hand the program odd descriptors, environments and
// executables, through hard links to the built binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/command_table.h"
#include "core/digest.h"
#include "e2e_util.h"

namespace {

constexpr char kMd5Abc[] = "900150983cd24fb0d6963f7d28e17f72\n";

class E2eHostileTest : public ::testing::Test {
 protected:
  // Makes a command that runs the built binary through a hard link called `name` in the test's
  // directory. Its argv[0] is that link's path, and it runs from that directory. The name chooses
  // the command, as the loop over kCommands shows by expecting each name's own algorithm.
  e2e::Command As(const std::string& name, std::vector<std::string> args = {}) {
    e2e::Command command;
    command.program = e2e::LinkBinary(dir_.path(), name);
    command.argv = {command.program};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.cwd = dir_.path();
    return command;
  }
  e2e::TempDir dir_;
};

TEST_F(E2eHostileTest, ClosedPipeOnStandardErrorLeavesTheExitStatusAlone) {
  // `stdout_full` sends standard output to /dev/full, so every write there fails. `exit_code` is
  // the status expected even though nothing can be reported on standard error.
  const struct {
    std::vector<std::string> args;
    bool stdout_full;
    int exit_code;
  } cases[] = {
      {{"-x"}, false, 2},  // rejected option: message and usage are lost
      {{"-h"}, false, 0},  // help request
      {{}, true, 1},       // write error on standard output, report lost
      {{"-author"}, false, 0},
  };
  for (const auto& c : cases) {
    // Each case runs once with SIGPIPE at its default action and once ignored. A default-action
    // write into the closed standard-error pipe would kill the run, so no signal means the program
    // never lets such a write end it.
    for (bool ignored : {false, true}) {
      e2e::Command command = As("md5sum", c.args);
      command.stdin_data = "abc";
      command.stderr_reader_closed = true;
      command.ignore_sigpipe = ignored;
      if (c.stdout_full) command.stdout_path = "/dev/full";
      const e2e::Result r = e2e::Run(command);
      const std::string label = (c.args.empty() ? "" : c.args[0]) + (ignored ? " ignored" : "");
      EXPECT_EQ(r.term_signal, 0) << label;
      EXPECT_EQ(r.exit_code, c.exit_code) << label;
    }
  }
  // Full, rather than closed: ignored the same way.
  for (const char* option : {"-x", "-h"}) {
    e2e::Command command = As("md5sum", {option});
    command.stderr_path = "/dev/full";
    const e2e::Result r = e2e::Run(command);
    EXPECT_EQ(r.term_signal, 0) << option;
    EXPECT_EQ(r.exit_code, option == std::string("-x") ? 2 : 0) << option;
  }
}

TEST_F(E2eHostileTest, ClosedPipeOnStandardOutputEndsEveryModeBySigpipe) {
  dir_.WriteFile("a.txt", "abc");
  dir_.MakeDir("bin");
  // The modes are a file operand, standard input, -author, and -install into `bin`. In each,
  // output is written to standard output, so a closed reader must end the run by SIGPIPE with
  // nothing said on standard error.
  const std::vector<std::string> modes[] = {{"a.txt"}, {}, {"-author"}, {"-install", "bin"}};
  for (const auto& args : modes) {
    for (bool ignored : {false, true}) {
      e2e::Command command = As("md5sum", args);
      command.stdin_data = "abc";
      command.stdout_reader_closed = true;
      command.ignore_sigpipe = ignored;
      const e2e::Result r = e2e::Run(command);
      const std::string label = (args.empty() ? "stdin" : args[0]) + (ignored ? " ignored" : "");
      EXPECT_EQ(r.term_signal, SIGPIPE) << label;
      EXPECT_EQ(r.err, "") << label;
    }
  }
}

TEST_F(E2eHostileTest, NoVariableButPwdChangesADigest) {
  dir_.WriteFile("fips.cnf",
                 "openssl_conf = openssl_init\n[openssl_init]\nalg_section = algs\n"
                 "[algs]\ndefault_properties = fips=yes\n");
  dir_.MakeDir("empty");
  // Each pair is set alone for a run of every command. These include configurations that ask for
  // FIPS, point at empty or wrong files, and trace everything.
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
    for (const Command& sum : kCommands) {
      e2e::Command command = As(std::string(sum.name));
      command.stdin_data = "abc";
      command.env = {variable};
      const e2e::Result r = e2e::Run(command);
      const std::string label = variable.first + "=" + variable.second + " " + std::string(sum.name);
      EXPECT_EQ(r.term_signal, 0) << label;
      // The expected digest is computed in this process, so the run must match the library's own
      // answer for "abc".
      EXPECT_EQ(r.out, ComputeHexDigest(sum.algorithm, "abc") + "\n") << label;
      EXPECT_EQ(r.err, "") << label;
      EXPECT_EQ(r.exit_code, 0) << label;
    }
  }
}

TEST_F(E2eHostileTest, NonBlockingStandardInputIsWaitedFor) {
  int fds[2];
  // With O_CLOEXEC the child does not inherit a copy of the write end. If it did, the pipe would
  // never reach end of file, because the child itself would hold it open.
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // O_NONBLOCK belongs to the open file description, so the child's standard input shares it.
  // Reads made before the data arrives return EAGAIN instead of blocking.
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  std::thread writer([&] {
    // The delays leave the pipe empty when the program first reads and again between the two
    // pieces. Both waits therefore have to be handled.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::write(fds[1], "  ab", 4), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(fds[1], "c\n", 2), 2);
    ::close(fds[1]);
  });
  e2e::Command command = As("md5sum");
  command.stdin_fd = fds[0];
  const e2e::Result r = e2e::Run(command);
  // The writer is joined before the read end is closed, so its writes never meet a closed pipe.
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(r.out, kMd5Abc);
  EXPECT_EQ(r.exit_code, 0);
}

// Starts `program` stopped at its first instruction, so the test can change
// the file system under it; stdout goes to `out_path`.
pid_t StartStopped(const std::string& program, const std::string& out_path) {
  const pid_t pid = ::fork();
  // The parent gets the child's pid, or -1 if fork failed; only the child goes on.
  if (pid != 0) return pid;
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Distinct exit codes, 126, 125 and 127, tell apart the child's setup failures.
  if (in < 0 || out < 0) ::_exit(126);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  // Under PTRACE_TRACEME, a successful exec stops the child with SIGTRAP before its first
  // instruction, and the parent's waitpid sees that stop.
  if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
  ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

TEST_F(E2eHostileTest, ExecutableReplacedAfterStartKeepsItsCommandName) {
  // Replaced by another file of the same name, as a package upgrade does, or
  // removed outright.
  for (bool replace : {true, false}) {
    const std::string program = e2e::LinkBinary(dir_.path(), "md5sum");
    const std::string out_path = dir_.Path("out");
    const pid_t pid = StartStopped(program, out_path);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // If the child exited instead of stopping, for example when tracing is refused and it ends
    // with 125, the test is skipped.
    if (!WIFSTOPPED(status)) GTEST_SKIP() << "cannot trace the program here";
    if (replace) {
      dir_.WriteFile("new", "a newer program");
      // rename puts a new file under the program's path, while the stopped process keeps running
      // its old one.
      ASSERT_EQ(std::rename(dir_.Path("new").c_str(), program.c_str()), 0);
    } else {
      ASSERT_EQ(::unlink(program.c_str()), 0);
    }
    char recorded[4096] = {};
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    // readlink does not add a terminating NUL. Reading at most sizeof - 1 bytes into a zeroed
    // buffer keeps `recorded` terminated.
    const ssize_t n = ::readlink(exe.c_str(), recorded, sizeof recorded - 1);
    // The kernel adds " (deleted)" to /proc/PID/exe once the path no longer names the running
    // executable.
    const bool marked = n > 0 && std::string_view(recorded).ends_with(" (deleted)");
    // Detaching lets the child run on. The second waitpid then collects how it ended.
    ASSERT_EQ(::ptrace(PTRACE_DETACH, pid, nullptr, nullptr), 0);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Under an emulator the recorded path is the emulator's own.
    if (!marked) GTEST_SKIP() << "the system does not mark replaced executables: " << recorded;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << replace;
    // Standard input is /dev/null: the digest of nothing.
    EXPECT_EQ(e2e::ReadFile(out_path), "d41d8cd98f00b204e9800998ecf8427e\n") << replace;
    ::unlink(program.c_str());
  }
}

}  // namespace
