// Through the built binary: options.  A rejected option and a help request
// write the message and the usage text on standard error, headed by argv[0]
// as exec passed it, and nothing on standard output.  How each argument is
// parsed, and the usage text for each name, are the parser's own tests
// (options_test.cc).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {

using expected::Usage;

class OptionsTest : public BinaryTest {};

TEST_F(OptionsTest, RejectionsAndHelpGoToStandardError) {
  const struct {
    std::vector<std::string> args;
    std::string message;  // before the usage text
    int exit_code;
    // argv[0]: the link's path, as a shell passes it, unless given here.
    std::optional<std::string> argv0 = std::nullopt;
  } cases[] = {
      {{"-x"}, "flag provided but not defined: -x\n", 2},
      {{"-author=yes"}, "invalid boolean value \"yes\" for -author: parse error\n", 2},
      {{"-install"}, "flag needs an argument: -install\n", 2},
      {{"--help=1"}, "", 0},
      // The header shows argv[0], whatever the executable's path.
      {{"-h"}, "", 0, "checksum tool"},
      {{"-h"}, "", 0, ""},
      {{"-x"}, "flag provided but not defined: -x\n", 2, "checksum tool"},
  };
  for (const auto& c : cases) {
    Invocation command = As("md5sum", c.args);
    if (c.argv0) command.argv[0] = *c.argv0;
    command.stdin_data = "abc";
    const Result r = Execute(command);
    const std::string label =
        c.args[0] + ", argv[0] " + (c.argv0 ? testing::PrintToString(*c.argv0) : "the path");
    EXPECT_EQ(r.err, c.message + Usage(command.argv[0])) << label;
    EXPECT_EQ(r.out, "") << label;
    EXPECT_EQ(r.exit_code, c.exit_code) << label;
  }
}

}  // namespace
}  // namespace sumbox::test
