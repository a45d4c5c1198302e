/*
 * Starts a program as a test's child process and collects its outcome. Start prepares argv,
 * environment, signal state, limits and stream descriptors before fork, so the child only applies
 * them before execve. A failure on that path comes back through a close-on-exec pipe and is
 * rethrown in the parent with the child's errno. Process reaps the child, waits for stops or polls
 * for conditions, and reads captured output from its temporary directory, while the remaining
 * helpers wrap commands, inspect /proc and hard-link the binary.
 */
#include "binary_runner.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;  // NOLINT: declared by POSIX, not by every C library header

namespace sumbox::test {
namespace {
namespace fs = std::filesystem;

// Reads errno at the call, so it must follow the failing call directly.
[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// An owned descriptor, closed on destruction.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swapping hands the old descriptor to `other`, which closes it; with a temporary, as in
  // `child_end = Fd()`, it closes at once.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A close-on-exec copy of `fd` numbered above the standard descriptors, so
// that the child's dup2 onto 0, 1 and 2 never overwrites one it still needs.
Fd AboveStandard(int fd, const std::string& what) {
  // Takes the lowest free number at or above 3, close-on-exec, so the copy vanishes at execve once
  // dup2 has placed it on 0, 1 or 2.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) Fail(what);
  return Fd(copy);
}

Fd OpenAboveStandard(const std::string& path, int flags, const std::string& what) {
  // `opened` closes the first descriptor on return; only the copy above the standard ones is kept.
  const Fd opened(::open(path.c_str(), flags | O_CLOEXEC, 0644));
  if (opened.get() < 0) Fail(what + " " + path);
  return AboveStandard(opened.get(), what + " " + path);
}

// The captured stream's file in `io`.
std::string CapturePath(const TempDir& io, int fd) {
  return io.Path(fd == 1 ? "stdout" : "stderr");
}

// What the child reports through the error pipe when it fails before exec.
struct ChildFailure {
  int step;
  int error;
};
// Indexed by ChildFailure::step: ExecChild reports 0 for dup2, 1 for chdir or fchdir, 2 for
// ptrace, 3 for execve and 4 for setrlimit.
constexpr const char* kSteps[] = {"dup2", "chdir", "ptrace", "execve", "setrlimit"};

// Everything the child needs, made before fork: after it, the child may run
// only async-signal-safe calls.
struct Prepared {
  std::vector<std::string> args, environment;
  std::vector<char*> argv, envp;
  struct sigaction sigpipe_action {};
  sigset_t mask{};
  int descriptor_limit = 0;  // one past the highest descriptor there can be
  std::vector<std::pair<int, struct rlimit>> limits;
};

void Prepare(const Invocation& command, Prepared* p) {
  p->descriptor_limit = static_cast<int>(::sysconf(_SC_OPEN_MAX));
  // With empty_argv, argv holds only the terminating null; otherwise an empty argv becomes the
  // program path alone as argv[0].
  if (!command.empty_argv) {
    p->args = command.argv.empty() ? std::vector<std::string>{command.program} : command.argv;
  }
  // A name is the text before the first '='; an entry is dropped when unset_env lists it or env
  // sets it, so an override never appears twice.
  auto replaced = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    return std::find(command.unset_env.begin(), command.unset_env.end(), name) !=
               command.unset_env.end() ||
           std::any_of(command.env.begin(), command.env.end(),
                       [&](const auto& variable) { return variable.first == name; });
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!replaced(*entry)) p->environment.emplace_back(*entry);
  }
  for (const auto& [name, value] : command.env) {
    std::string entry = name;
    entry += '=';
    entry += value;
    p->environment.push_back(std::move(entry));
  }
  // The pointers last: the strings no longer move.
  for (std::string& arg : p->args) p->argv.push_back(arg.data());
  p->argv.push_back(nullptr);
  for (std::string& entry : p->environment) p->envp.push_back(entry.data());
  p->envp.push_back(nullptr);

  // An ignored disposition and a blocked mask both survive execve; otherwise SIG_DFL and an empty
  // mask undo whatever the test runner had.
  p->sigpipe_action.sa_handler = command.sigpipe == Sigpipe::kIgnored ? SIG_IGN : SIG_DFL;
  sigemptyset(&p->sigpipe_action.sa_mask);
  sigemptyset(&p->mask);
  if (command.sigpipe == Sigpipe::kBlocked) sigaddset(&p->mask, SIGPIPE);

  // Only the soft limit changes; a value above the hard limit makes setrlimit fail in the child.
  for (const Limit& limit : command.limits) {
    struct rlimit now {};
    if (::getrlimit(limit.resource, &now) != 0) Fail("getrlimit");
    now.rlim_cur = limit.value;
    p->limits.emplace_back(limit.resource, now);
  }
}

// The descriptor for standard output or error (`fd` 1 or 2).
Fd SinkDescriptor(const Sink& sink, int fd, const TempDir& io, const Fd& unread_pipe) {
  switch (sink.kind) {
    case Sink::Kind::kCaptured:
      return OpenAboveStandard(CapturePath(io, fd), O_WRONLY | O_CREAT | O_TRUNC, "open");
    case Sink::Kind::kFile:
      return OpenAboveStandard(sink.path, O_WRONLY | O_CREAT | O_TRUNC, "open");
    // A pipe whose read end is closed, so writes to it fail with EPIPE or raise SIGPIPE.
    case Sink::Kind::kUnreadPipe:
      return AboveStandard(unread_pipe.get(), "dup");
    case Sink::Kind::kDescriptor:
      return AboveStandard(sink.fd, "dup");
  }
  throw std::logic_error("unknown sink");
}

// In the child: tells the parent which step failed and why, and ends.
[[noreturn]] void ReportAndExit(int error_pipe, int step) {
  // errno is saved before write can change it; the parent reaps the 127 exit and throws the
  // reported error.
  const ChildFailure failure{step, errno};
  (void)!::write(error_pipe, &failure, sizeof failure);
  ::_exit(127);
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecChild(const Invocation& command, const Prepared& p, const Fd (&streams)[3],
                            int error_pipe) {
  ::sigaction(SIGPIPE, &p.sigpipe_action, nullptr);
  ::sigprocmask(SIG_SETMASK, &p.mask, nullptr);
  // A dup2 copy lacks close-on-exec, so 0, 1 and 2 survive execve while the originals close.
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(streams[fd].get(), fd) < 0) ReportAndExit(error_pipe, 0);
  }
  // The command gets the three standard descriptors only, not whatever the
  // test runner left open: a test that counts descriptors counts its own.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    // Fallback: marks each number below the limit, ignoring ones not open. Marking rather than
    // closing keeps error_pipe open for later reports until execve.
    for (int fd = 3; fd < p.descriptor_limit; ++fd) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  // A directory descriptor wins over a path; an empty path keeps the inherited directory.
  if (command.cwd_fd >= 0) {
    if (::fchdir(command.cwd_fd) != 0) ReportAndExit(error_pipe, 1);
  } else if (!command.cwd.empty() && ::chdir(command.cwd.c_str()) != 0) {
    ReportAndExit(error_pipe, 1);
  }
  for (const auto& [resource, limit] : p.limits) {
    if (::setrlimit(resource, &limit) != 0) ReportAndExit(error_pipe, 4);
  }
  // After PTRACE_TRACEME a successful execve stops the child with SIGTRAP, seen through
  // WaitForStop.
  if (command.traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
    ReportAndExit(error_pipe, 2);
  }
  ::execve(command.program.c_str(), p.argv.data(), p.envp.data());
  ReportAndExit(error_pipe, 3);
}

}  // namespace

std::string BinaryPath() { return SUMBOX_BINARY; }

bool TestToolsRequired() {
  const char* required = std::getenv("SUMBOX_REQUIRE_TEST_TOOLS");
  return required != nullptr && std::string_view(required) == "1";
}

std::string LinkBinary(const std::string& dir, const std::string& name) {
  std::string target = dir + "/" + name;
  if (::unlink(target.c_str()) != 0 && errno != ENOENT) Fail("unlink " + target);
  if (::link(SUMBOX_BINARY, target.c_str()) != 0) Fail("link " + target);
  return target;
}

Process::Process(pid_t pid, std::unique_ptr<TempDir> io, Sink out_to, Sink err_to)
    : pid_(pid), io_(std::move(io)), out_to_(std::move(out_to)), err_to_(std::move(err_to)) {}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      ended_(other.ended_),
      status_(other.status_),
      io_(std::move(other.io_)),
      out_to_(std::move(other.out_to_)),
      err_to_(std::move(other.err_to_)) {}

Process::~Process() {
  // A child not yet reaped, running or stopped, is killed and reaped so no zombie outlives the
  // test.
  if (pid_ <= 0 || ended_) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// A stop, as of a traced child, leaves ended_ and status_ unchanged so a later call reaps the real
// end.
int Process::Reap(bool* stopped) {
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid_) Fail("waitpid");
  *stopped = WIFSTOPPED(status);
  if (!*stopped) {
    ended_ = true;
    status_ = status;
  }
  return status;
}

bool Process::WaitForStop() {
  bool stopped = false;
  if (!ended_) Reap(&stopped);
  return stopped;
}

// Polls every 100 microseconds until `reached` holds, the child ends or time runs out; WNOWAIT
// leaves an ended child for Wait to reap, and the last call lets a condition met as it ended still
// count.
bool Process::Await(const std::function<bool()>& reached, std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (reached()) return true;
    siginfo_t info{};
    const bool ended = ended_ || (::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                                  info.si_pid == pid_);
    if (ended || std::chrono::steady_clock::now() > until) return reached();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// exit_code is set only for a normal exit and term_signal only for death by signal.
Result Process::Wait() {
  bool stopped = false;
  if (!ended_) Reap(&stopped);
  if (stopped) throw std::runtime_error("the process stopped instead of ending");
  Result result;
  if (WIFEXITED(status_)) result.exit_code = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) result.term_signal = WTERMSIG(status_);
  if (out_to_.kind == Sink::Kind::kCaptured) result.out = ReadFile(CapturePath(*io_, 1));
  if (err_to_.kind == Sink::Kind::kCaptured) result.err = ReadFile(CapturePath(*io_, 2));
  return result;
}

Process Start(const Invocation& command) {
  auto io = std::make_unique<TempDir>();
  Prepared prepared;
  Prepare(command, &prepared);

  Fd unread_pipe;
  if (command.out_to.kind == Sink::Kind::kUnreadPipe ||
      command.err_to.kind == Sink::Kind::kUnreadPipe) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) Fail("pipe2");
    ::close(ends[0]);
    unread_pipe = Fd(ends[1]);
  }
  Fd streams[3];
  // Standard input is a given descriptor, else a path, else stdin_data written to a file; empty
  // data gives an empty file.
  if (command.stdin_fd >= 0) {
    streams[0] = AboveStandard(command.stdin_fd, "dup of standard input");
  } else if (!command.stdin_path.empty()) {
    streams[0] = OpenAboveStandard(command.stdin_path, O_RDONLY, "open");
  } else {
    const std::string path = io->Path("stdin");
    std::ofstream(path, std::ios::binary) << command.stdin_data;
    streams[0] = OpenAboveStandard(path, O_RDONLY, "open");
  }
  streams[1] = SinkDescriptor(command.out_to, 1, *io, unread_pipe);
  streams[2] = SinkDescriptor(command.err_to, 2, *io, unread_pipe);

  int error_pipe[2];
  // A successful execve closes the child's write end, which the parent then reads as end of file.
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) Fail("pipe2");
  const Fd report(error_pipe[0]);
  Fd child_end(error_pipe[1]);
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) ExecChild(command, prepared, streams, child_end.get());
  // Made before the read so a throw below still kills and reaps the child in the destructor.
  Process process(pid, std::move(io), command.out_to, command.err_to);

  // The child's end closes at a successful exec, so the read sees nothing.
  child_end = Fd();
  ChildFailure failure{};
  ssize_t n;
  do {
    // Returns 0 at execve, or the child's ChildFailure; it can end only because the parent's own
    // write end was closed above.
    n = ::read(report.get(), &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail("read from the starting child");
  if (n > 0) {
    process.Wait();
    errno = failure.error;
    Fail(std::string(kSteps[failure.step]) + " for " + command.program);
  }
  return process;
}

Result Execute(const Invocation& command) { return Start(command).Wait(); }

// sh -c runs `setup`, then execs "$0" "$@", the arguments after the script: argv {/x/b, a} with
// setup cd / runs cd / and then /x/b a, so argv[0], not the old program, is what runs.
Invocation AfterShell(Invocation command, const std::string& setup) {
  std::vector<std::string> argv = {"/bin/sh", "-c", setup + " && exec \"$0\" \"$@\""};
  argv.insert(argv.end(), command.argv.begin(), command.argv.end());
  command.argv = std::move(argv);
  command.program = "/bin/sh";
  return command;
}

// unshare gives the shell a private mount namespace, so the tmpfs over /proc is seen only there;
// exit 96 means no mount command, 97 a failed mount, and `fill` runs after mounting.
Invocation WithOwnProc(const Invocation& command, const std::string& fill) {
  std::string setup = "command -v mount >/dev/null || exit 96; ";
  setup += "mount -t tmpfs sumbox-test /proc || exit 97";
  if (!fill.empty()) setup += "; " + fill;
  Invocation own = AfterShell(command, setup);
  own.argv.insert(own.argv.begin(), {kUnshare, "--mount", "--propagation", "private"});
  own.program = kUnshare;
  return own;
}

// The first differing byte, or the shorter length when one string starts the other; abc against
// abd reports byte 2, got "c", want "d", showing up to 80 bytes from there.
std::string FirstDifference(const std::string& got, const std::string& want) {
  const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  const std::size_t at = static_cast<std::size_t>(g - got.begin());
  return "first difference at byte " + std::to_string(at) + ": got " +
         testing::PrintToString(got.substr(at, 80)) + ", want " +
         testing::PrintToString(want.substr(at, 80));
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (command) state ppid ...": the command may hold anything but the
    // last ")".
    const std::string stat = ReadFile(entry.path() / "stat");
    // rfind, since the command name may itself hold ')' or spaces.
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    if (std::istringstream(stat.substr(end + 1)) >> state >> parent && parent == pid) {
      children.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return children;
}

bool WaitsInPoll(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  long call = -1;
  // The first field is the number of the call the process is blocked in.
  std::istringstream(ReadFile(proc + "/syscall")) >> call;
  const long polls[] = {
#ifdef SYS_poll
      SYS_poll,
#endif
#ifdef SYS_ppoll_time64
      SYS_ppoll_time64,
#endif
      SYS_ppoll};
  // wchan naming a poll function catches a wait the call number does not show.
  return std::find(std::begin(polls), std::end(polls), call) != std::end(polls) ||
         ReadFile(proc + "/wchan").find("poll") != std::string::npos;
}

namespace {

// TMPDIR when it is on the binary's file system, else the binary's own
// directory: hard links cannot cross file systems.
std::string LinkableBase() {
  struct stat binary {};
  struct stat base {};
  std::string tmp = DefaultTempBase();
  if (::stat(SUMBOX_BINARY, &binary) == 0 && ::stat(tmp.c_str(), &base) == 0 &&
      binary.st_dev == base.st_dev) {
    return tmp;
  }
  return fs::path(SUMBOX_BINARY).parent_path();
}

}  // namespace

BinaryTest::BinaryTest() : dir_(LinkableBase()) {}

// The link name may contain directories, created first; argv[0] is the link's full path and the
// command runs in the temporary directory.
Invocation BinaryTest::As(const std::string& link, const std::vector<std::string>& args) const {
  const fs::path path = fs::path(dir_.path()) / link;
  fs::create_directories(path.parent_path());
  Invocation command;
  command.program = LinkBinary(path.parent_path(), path.filename());
  command.argv = {command.program};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  command.cwd = dir_.path();
  return command;
}

Result BinaryTest::Execute(const std::string& link, const std::vector<std::string>& args,
                           const std::string& input) const {
  Invocation command = As(link, args);
  command.stdin_data = input;
  return test::Execute(command);
}

}  // namespace sumbox::test
