// Through the built binary: how a run ends when its output fails.  A write
// error on standard output ends it with status 1 and one line; a standard
// output whose reader has gone ends it by SIGPIPE in every mode, whatever
// SIGPIPE's state at the start, unless the signal cannot end it, which makes
// it a write error; a non-blocking one is waited for, not polled
// by writing; standard error that cannot be written never changes the
// status.  (The file-size limit's write error is with the other limits.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"
#include "strace_injection.h"

namespace sumbox::test {
namespace {

const char* Name(Sigpipe sigpipe) {
  switch (sigpipe) {
    case Sigpipe::kDefault:
      return "default";
    case Sigpipe::kIgnored:
      return "ignored";
    case Sigpipe::kBlocked:
      return "blocked";
  }
  return "?";
}

class ExitStatusTest : public BinaryTest {
 protected:
  // `count` empty files in dir_/names, and the lines a run over them prints.
  std::string MakeNames(int count) const {
    std::string lines;
    for (int i = 0; i < count; ++i) {
      std::string name = "f";
      name += std::to_string(10000 + i);
      dir_.WriteFile("names/" + name, "");
      lines += expected::Line(expected::For("sha256sum").empty, name);
    }
    return lines;
  }
  // sha256sum '*' over them, writing to `out`.
  Invocation OverNames(int out) const {
    Invocation command = As("sha256sum", {"*"});
    command.cwd = dir_.Path("names");
    command.out_to = Sink::Descriptor(out);
    return command;
  }
};

// A pipe whose writing end is non-blocking, as a caller may leave it; both
// ends close on destruction.
struct NonBlockingPipe {
  NonBlockingPipe() {
    if (::pipe2(fds, O_CLOEXEC) != 0 || ::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
      ADD_FAILURE() << "no non-blocking pipe: " << std::strerror(errno);
    }
  }
  ~NonBlockingPipe() {
    for (int& fd : fds) CloseEnd(fd);
  }
  NonBlockingPipe(const NonBlockingPipe&) = delete;
  NonBlockingPipe& operator=(const NonBlockingPipe&) = delete;
  static void CloseEnd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Writes until the pipe takes no more; what it wrote.
  std::string Fill() const {
    const std::string block(4096, 'x');
    std::string written;
    while (::write(fds[1], block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
      written += block;
    }
    return written;
  }
  int fds[2] = {-1, -1};
};

TEST_F(ExitStatusTest, FullStandardOutputIsReportedAsAWriteError) {
  Invocation command = As("md5sum");
  command.stdin_data = "abc";
  command.out_to = Sink::File("/dev/full");
  const Result r = Execute(command);
  EXPECT_EQ(r.err, "write error: No space left on device\n");
  EXPECT_EQ(r.exit_code, 1);
}

// Whatever SIGPIPE's state at start, as a pipeline expects of every mode:
// file digests, the standard-input digest, the banner and the installer.
TEST_F(ExitStatusTest, ClosedPipeOnStandardOutputEndsEveryModeBySigpipe) {
  dir_.WriteFile("a.txt", "abc");
  dir_.MakeDir("bin");
  const std::vector<std::string> modes[] = {{"a.txt"}, {}, {"-author"}, {"-install", "bin"}};
  for (const auto& args : modes) {
    for (Sigpipe sigpipe : {Sigpipe::kDefault, Sigpipe::kIgnored, Sigpipe::kBlocked}) {
      Invocation command = As("md5sum", args);
      command.stdin_data = "abc";
      command.out_to = Sink::UnreadPipe();
      command.sigpipe = sigpipe;
      const Result r = Execute(command);
      const std::string label = (args.empty() ? "stdin" : args[0]) + ", SIGPIPE " + Name(sigpipe);
      EXPECT_EQ(r.term_signal, SIGPIPE) << label;
      EXPECT_EQ(r.err, "") << label;
    }
  }
}

// As the first process of a PID namespace of its own, the run cannot be
// ended by a signal it raises with the default action: the closed pipe is
// then a write error like any other.
TEST_F(ExitStatusTest, ClosedPipeWhereSigpipeCannotEndTheRunIsAWriteError) {
  if (::access(kUnshare, X_OK) != 0) SUMBOX_SKIP_FOR_MISSING_TOOL("no unshare");
  // An emulator carries out the signal's default action for the program
  // itself, so what a first process does then is the emulator's, not the run's.
  if (const std::string why = WhyNotNative(); why.starts_with("an emulator")) {
    GTEST_SKIP() << "the emulator carries out the signal itself: " << why;
  }
  Invocation command = As("md5sum");
  command.argv.insert(command.argv.begin(), {kUnshare, "--pid", "--fork", "--kill-child"});
  command.program = kUnshare;
  command.stdin_data = "abc";
  command.out_to = Sink::UnreadPipe();
  const Result r = Execute(command);
  if (r.err.starts_with("unshare: ")) GTEST_SKIP() << "no PID namespace of its own here: " << r.err;
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "write error: Broken pipe\n");
}

// The pipe is full, so the run waits for room; its reader then leaves, which
// poll reports to the waiting writer as an error.  That ends the wait: the
// next write fails on the broken pipe and the run ends by SIGPIPE.
TEST_F(ExitStatusTest, ReaderLeavingAFullNonBlockingPipeEndsTheRunBySigpipe) {
  MakeNames(3000);
  NonBlockingPipe pipe;
  pipe.Fill();
  Process run = Start(OverNames(pipe.fds[1]));
  NonBlockingPipe::CloseEnd(pipe.fds[1]);
  EXPECT_TRUE(run.Await([&] { return WaitsInPoll(run.pid()); }))
      << "not seen waiting for room in the pipe";
  NonBlockingPipe::CloseEnd(pipe.fds[0]);
  const Result r = run.Wait();
  EXPECT_EQ(r.term_signal, SIGPIPE);
  EXPECT_EQ(r.err, "");
}

// The count of `call`'s calls on standard output in `trace` whose result
// `counted` accepts.
int Count(const std::vector<TracedCall>& trace, const std::string& call,
          const std::function<bool(const std::string& result)>& counted) {
  return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const TracedCall& traced) {
    return traced.name == call && counted(traced.result) &&
           (traced.arguments.starts_with("1, ") || traced.arguments.starts_with("[{fd=1, "));
  }));
}

// The pipe is full at the start, and its reader takes the first piece once
// a write was refused, and each further piece once the run waits in poll,
// or after 20 ms: a run waiting as it should makes one write per line, and
// one poll for each write the full pipe refused; one that tries again at
// once makes hundreds of refused writes in each pause.
TEST_F(ExitStatusTest, FullNonBlockingStandardOutputIsWaitedForNotPolledByWriting) {
  const std::string strace = FindStrace();
  SUMBOX_SKIP_UNLESS_TRACEABLE(strace);

  constexpr int kNames = 1000;  // 72 kB: the pipe fills again and again
  const std::string lines = MakeNames(kNames);
  const SystemCallNames& names = BinaryCallNames();
  const std::string trace = dir_.Path("trace");
  NonBlockingPipe pipe;
  // Full from the start, so that the first write is refused.
  const std::string want = pipe.Fill() + lines;
  Process run = Start(UnderStrace(
      strace, OverNames(pipe.fds[1]),
      {"-e", "trace=" + std::string(names.write) + "," + names.poll, "-e", "signal=none"}, trace));
  NonBlockingPipe::CloseEnd(pipe.fds[1]);
  const pid_t program = TracedProgram(run);
  EXPECT_TRUE(run.Await([&] { return ReadFile(trace).find("EAGAIN") != std::string::npos; }))
      << "no write refused";
  std::string got;
  for (;;) {
    char piece[4096];
    const ssize_t n = ::read(pipe.fds[0], piece, sizeof piece);
    if (n <= 0) break;
    got.append(piece, static_cast<std::size_t>(n));
    run.Await([&] { return WaitsInPoll(program); }, std::chrono::milliseconds(20));
  }
  const Result r = run.Wait();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(got == want) << got.size() << " bytes, want " << want.size();

  const std::vector<TracedCall> traced = TracedCalls(trace);
  const int written = Count(traced, names.write,
                            [](const std::string& result) { return !result.starts_with("-"); });
  const int refused = Count(traced, names.write, [](const std::string& result) {
    return result.starts_with("-1 EAGAIN");
  });
  const int polls = Count(traced, names.poll, [](const std::string&) { return true; });
  EXPECT_EQ(written, kNames);
  EXPECT_GE(refused, 1) << "the pipe never filled";
  EXPECT_LE(refused, polls + 2) << "writes tried again without a wait";
  EXPECT_LE(polls, refused) << "polls without a refused write";
}

TEST_F(ExitStatusTest, ClosedOrFullStandardErrorLeavesTheExitStatusAlone) {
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
  const struct {
    Sink err_to;
    Sigpipe sigpipe;
  } errors[] = {
      {Sink::UnreadPipe(), Sigpipe::kDefault},
      {Sink::UnreadPipe(), Sigpipe::kIgnored},
      {Sink::File("/dev/full"), Sigpipe::kDefault},  // full, rather than closed
  };
  for (const auto& c : cases) {
    for (const auto& e : errors) {
      Invocation command = As("md5sum", c.args);
      command.stdin_data = "abc";
      command.err_to = e.err_to;
      command.sigpipe = e.sigpipe;
      if (c.stdout_full) command.out_to = Sink::File("/dev/full");
      const Result r = Execute(command);
      const std::string label = (c.args.empty() ? "" : c.args[0]) + ", standard error " +
                                (e.err_to.path.empty() ? "closed" : e.err_to.path) + ", SIGPIPE " +
                                Name(e.sigpipe);
      EXPECT_EQ(r.term_signal, 0) << label;
      EXPECT_EQ(r.exit_code, c.exit_code) << label;
    }
  }
}

}  // namespace
}  // namespace sumbox::test
