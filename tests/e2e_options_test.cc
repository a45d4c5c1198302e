// End-to-end: option errors and help requests, through a hard link to the
// built binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

std::string Usage(const std::string& name) {
  return "Usage of " + name + ":\n  -author\n    \t\n  -install string\n    \t\n";
}

class OptionsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { program_ = e2e::LinkBinary(dir_.path(), "md5sum"); }

  e2e::TempDir dir_;
  std::string program_;
};

TEST_F(OptionsEndToEndTest, RejectionsAndHelpGoToStandardError) {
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
    e2e::Command command;
    command.program = program_;
    command.argv = {program_};
    command.argv.insert(command.argv.end(), c.args.begin(), c.args.end());
    command.stdin_data = "abc";
    command.cwd = dir_.path();
    const e2e::Result r = e2e::Run(command);
    EXPECT_EQ(r.err, c.message + Usage(program_)) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
  }
}

TEST_F(OptionsEndToEndTest, UsageHeaderShowsArgvZeroAsPassed) {
  for (const std::string argv0 : {"checksum tool", ""}) {
    e2e::Command command;
    command.program = program_;
    command.argv = {argv0, "-h"};
    const e2e::Result r = e2e::Run(command);
    EXPECT_EQ(r.err, Usage(argv0)) << argv0;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(OptionsEndToEndTest, EmptyArgumentVectorIsARunWithoutArguments) {
  e2e::Command command;
  command.program = program_;
  command.empty_argv = true;
  command.stdin_data = "abc";
  const e2e::Result r = e2e::Run(command);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
