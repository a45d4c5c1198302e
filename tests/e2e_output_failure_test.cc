// Through the built binary: standard output that is full or whose reader has
// gone, and standard error that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "binary_runner.h"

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

class OutputFailureTest : public BinaryTest {};

TEST_F(OutputFailureTest, FullStandardOutputIsReportedAsAWriteError) {
  Invocation command = As("md5sum");
  command.stdin_data = "abc";
  command.out_to = Sink::File("/dev/full");
  const Result r = Execute(command);
  EXPECT_EQ(r.err, "write error: No space left on device\n");
  EXPECT_EQ(r.exit_code, 1);
}

// Whatever SIGPIPE's state at start, as a pipeline expects of every mode:
// file digests, the standard-input digest, the banner and the installer.
TEST_F(OutputFailureTest, ClosedPipeOnStandardOutputEndsEveryModeBySigpipe) {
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

TEST_F(OutputFailureTest, ClosedOrFullStandardErrorLeavesTheExitStatusAlone) {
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
