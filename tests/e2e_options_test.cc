// Through the built binary: option errors and help requests.
#include <gtest/gtest.h>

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
  } cases[] = {
      {{"-x"}, "flag provided but not defined: -x\n", 2},
      {{"-author=yes"}, "invalid boolean value \"yes\" for -author: parse error\n", 2},
      {{"-install"}, "flag needs an argument: -install\n", 2},
      {{"--help=1"}, "", 0},
  };
  for (const auto& c : cases) {
    Invocation command = As("md5sum", c.args);
    command.stdin_data = "abc";
    const Result r = Execute(command);
    EXPECT_EQ(r.err, c.message + Usage(command.program)) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
  }
}

TEST_F(OptionsTest, UsageHeaderShowsArgvZeroAsPassed) {
  for (const std::string argv0 : {"checksum tool", ""}) {
    Invocation command = As("md5sum");
    command.argv = {argv0, "-h"};
    const Result r = Execute(command);
    EXPECT_EQ(r.err, Usage(argv0)) << argv0;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 0);
  }
}

}  // namespace
}  // namespace sumbox::test
