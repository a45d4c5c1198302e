// Through the built binary: how the name it was started by and the first
// operand choose the command, and when standard input is left unread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {

using expected::For;

// What a run digesting "abc" on standard input as `command` prints.
std::string Out(std::string_view command) { return expected::InputLine(For(command).abc); }

class CommandChoiceTest : public BinaryTest {};

TEST_F(CommandChoiceTest, ProgramNameComesFromTheExecutablesFileName) {
  const struct {
    const char* link;
    std::string out;
  } cases[] = {
      {"md5sum", Out("md5sum")},
      {"md5sum.exe", Out("md5sum")},
      {"sha1sum.", Out("sha1sum")},
      {"md5sum.bak.exe", ""},  // "md5sum.bak" is no command name
      {".md5sum", ""},         // the name is empty
      {"MD5SUM", ""},
  };
  for (const auto& c : cases) {
    const Result r = Execute(c.link, {}, "abc\n");
    EXPECT_EQ(r.out, c.out) << c.link;
    EXPECT_EQ(r.err, "") << c.link;
    EXPECT_EQ(r.exit_code, 0) << c.link;
  }
}

TEST_F(CommandChoiceTest, ArgvZeroDoesNotChooseTheCommand) {
  Invocation command = As("sha1sum");
  command.argv = {"md5sum"};
  command.stdin_data = "abc";
  EXPECT_EQ(Execute(command).out, Out("sha1sum"));
}

TEST_F(CommandChoiceTest, FirstOperandChoosesWhenTheProgramNameDoesNot) {
  dir_.WriteFile("a.txt", "abc");
  const struct {
    const char* link;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"sumbox", {"md5sum"}, Out("md5sum")},
      {"sumbox", {"sha256sum", "a.txt"}, expected::LineOf("sha256sum", "abc", "a.txt")},
      // Under a command name the first operand is a file pattern.
      {"sha1sum", {"sha256sum", "a.txt"}, expected::LineOf("sha1sum", "abc", "a.txt")},
      {"sumbox", {}, ""},
      {"sumbox", {"a.txt", "md5sum"}, ""},
  };
  for (const auto& c : cases) {
    const Result r = Execute(c.link, c.args, "abc");
    EXPECT_EQ(r.out, c.out) << c.link << " " << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(CommandChoiceTest, StandardInputIsNotReadWhenThereIsNothingToDigestFromIt) {
  dir_.WriteFile("a.txt", "abc");
  const struct {
    const char* link;
    std::vector<std::string> args;
  } cases[] = {
      {"sumbox", {}},                   // no command name anywhere
      {"sumbox", {"a.txt", "md5sum"}},  // the first operand is no command name
      {"md5sum", {"missing*"}},         // operands that expand to nothing
  };
  for (const auto& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    ::close(fds[1]);
    Invocation command = As(c.link, c.args);
    command.stdin_fd = fds[0];
    const Result r = Execute(command);
    char left[4] = {};
    EXPECT_EQ(::read(fds[0], left, sizeof left), 3) << c.link;
    ::close(fds[0]);
    EXPECT_EQ(r.out, "") << c.link;
    EXPECT_EQ(r.exit_code, 0) << c.link;
  }
}

}  // namespace
}  // namespace sumbox::test
