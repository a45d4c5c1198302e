/*
 * Checks ParseOptions on argument lists given the name md5sum. Each list falls into one of three
 * outcomes: forms that run with a given author, install and operands; forms that are rejected with
 * one message line followed by the usage text; and forms that ask for help, which give the usage
 * text alone. Every case also checks that invoked_as keeps the name passed in. The usage text
 * itself is compared with the expected text, both for a path and for an empty name.
 */
#include "command_line/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_output.h"

namespace sumbox::test {
namespace {

using ParseOutcome = ParsedOptions::Outcome;

// The usage for the name every table case is parsed with; help gives it alone, and rejections
// append it after their message.
const std::string kUsage = expected::Usage("md5sum");

// A rejection's diagnostics: the message, a newline, then the full usage, so "-x" gives "flag
// provided but not defined: -x\n" followed by kUsage.
std::string Rejected(const std::string& message) { return message + "\n" + kUsage; }

// Quotes each argument so that empty ones and spaces are visible in a failure's message.
std::string Describe(const std::vector<std::string>& args) {
  std::string text = "args:";
  for (const std::string& arg : args) text += " '" + arg + "'";
  return text;
}

TEST(ParseOptionsTest, AcceptedForms) {
  // One or two dashes name the same flag. -author takes a value only after "=", so a following
  // "false" becomes an operand. -install takes the next argument whatever it looks like, even "--"
  // or "-author". A later setting replaces an earlier one. Options end at the first "--", which is
  // dropped, or at "-", an empty argument or any other non-flag; those are kept along with
  // everything after them.
  const struct {
    std::vector<std::string> args;
    bool author;
    std::string install;
    std::vector<std::string> operands;
  } cases[] = {
      // clang-format off
      {{}, false, "", {}},
      {{"a.txt", "b"}, false, "", {"a.txt", "b"}},
      // author
      {{"-author"}, true, "", {}},
      {{"--author"}, true, "", {}},
      {{"-author=false"}, false, "", {}},
      {{"--author=True", "x"}, true, "", {"x"}},
      {{"-author", "false"}, true, "", {"false"}},
      {{"-author=true", "-author=0"}, false, "", {}},
      // install
      {{"-install=dir"}, false, "dir", {}},
      {{"--install", "dir", "x"}, false, "dir", {"x"}},
      {{"-install=a=b"}, false, "a=b", {}},
      {{"-install="}, false, "", {}},
      {{"-install", ""}, false, "", {}},
      {{"-install", "-author"}, false, "-author", {}},
      {{"-install", "--", "x"}, false, "--", {"x"}},
      {{"-install=a", "-install", "b"}, false, "b", {}},
      {{"-install=a", "-install="}, false, "", {}},
      {{"-author", "-install=d"}, true, "d", {}},
      // End of options.
      {{"--"}, false, "", {}},
      {{"--", "--", "-author"}, false, "", {"--", "-author"}},
      {{"-author", "--", "-install"}, true, "", {"-install"}},
      {{"-"}, false, "", {"-"}},
      {{"-", "-author"}, false, "", {"-", "-author"}},
      {{"", "-author"}, false, "", {"", "-author"}},
      {{"a.txt", "-author"}, false, "", {"a.txt", "-author"}},
      {{"-author", "a.txt", "-x"}, true, "", {"a.txt", "-x"}},
      // clang-format on
  };
  // Each accepted form must run with no diagnostics at all.
  for (const auto& c : cases) {
    const ParsedOptions parsed = ParseOptions(c.args, "md5sum");
    EXPECT_EQ(parsed.outcome, ParseOutcome::kRun) << Describe(c.args);
    EXPECT_EQ(parsed.diagnostics, "") << Describe(c.args);
    EXPECT_EQ(parsed.author, c.author) << Describe(c.args);
    EXPECT_EQ(parsed.install, c.install) << Describe(c.args);
    EXPECT_EQ(parsed.operands, c.operands) << Describe(c.args);
    EXPECT_EQ(parsed.invoked_as, "md5sum") << Describe(c.args);
  }
}

TEST(ParseOptionsTest, RejectionsStopAtTheFirstProblem) {
  // A bad boolean value is quoted with escapes, as the case with a quote, backslash, newline and
  // byte 0xff shows. An undefined flag is named with one dash and without its value. "-Author",
  // "-auth" and "-inst" show that names are case-sensitive and that no prefix is accepted.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // clang-format off
      {{"-author=yes"}, "invalid boolean value \"yes\" for -author: parse error"},
      {{"-author="}, "invalid boolean value \"\" for -author: parse error"},
      {{"--author=a\"\\\n\xff"}, "invalid boolean value \"a\\\"\\\\\\n\\xff\" for -author: parse error"},
      {{"-install"}, "flag needs an argument: -install"},
      {{"--install"}, "flag needs an argument: -install"},
      // Syntax errors show the whole argument.
      {{"---x"}, "bad flag syntax: ---x"},
      {{"---"}, "bad flag syntax: ---"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      // Undefined names show the name without its value.
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--x=1"}, "flag provided but not defined: -x"},
      {{"-H"}, "flag provided but not defined: -H"},
      {{"-Author"}, "flag provided but not defined: -Author"},
      {{"-auth"}, "flag provided but not defined: -auth"},
      {{"-inst=d"}, "flag provided but not defined: -inst"},
      // The first problem stops parsing.
      {{"-x", "-h"}, "flag provided but not defined: -x"},
      {{"-author=yes", "-install"}, "invalid boolean value \"yes\" for -author: parse error"},
      // clang-format on
  };
  // Only the first problem is reported, so "-x" followed by "-h" is rejected rather than treated
  // as help.
  for (const auto& c : cases) {
    const ParsedOptions parsed = ParseOptions(c.args, "md5sum");
    EXPECT_EQ(parsed.outcome, ParseOutcome::kReject) << Describe(c.args);
    EXPECT_EQ(parsed.diagnostics, Rejected(c.message)) << Describe(c.args);
    EXPECT_EQ(parsed.invoked_as, "md5sum") << Describe(c.args);
  }
}

// A value after "=" does not stop help, not even the empty one that -author rejects. Help also
// wins over flags before it and over a bad flag after it.
TEST(ParseOptionsTest, HelpWithOrWithoutAValue) {
  const std::vector<std::string> cases[] = {
      {"-h"},       {"-help"},    {"--h"},          {"--help"},
      {"--help=1"}, {"-h=", "a"}, {"-help=", "-x"}, {"-author", "-h", "-x"},
  };
  for (const auto& args : cases) {
    const ParsedOptions parsed = ParseOptions(args, "md5sum");
    EXPECT_EQ(parsed.outcome, ParseOutcome::kHelp) << Describe(args);
    EXPECT_EQ(parsed.diagnostics, kUsage) << Describe(args);
    EXPECT_EQ(parsed.invoked_as, "md5sum") << Describe(args);
  }
}

TEST(ParseOptionsTest, AuthorTakesExactlyTheTwelveWords) {
  const struct {
    const char* word;
    bool value;
  } words[] = {{"1", true},    {"t", true},      {"T", true},      {"true", true},
               {"TRUE", true}, {"True", true},   {"0", false},     {"f", false},
               {"F", false},   {"false", false}, {"FALSE", false}, {"False", false}};
  for (const auto& w : words) {
    // Start from the other value so that each word visibly sets its own.
    const ParsedOptions parsed =
        ParseOptions({w.value ? "-author=0" : "-author", std::string("-author=") + w.word}, "");
    EXPECT_EQ(parsed.outcome, ParseOutcome::kRun) << w.word;
    EXPECT_EQ(parsed.author, w.value) << w.word;
  }
  // Mixed case other than lower, upper and capitalized is rejected, as are other numbers, "01",
  // and surrounding spaces.
  for (const char* word : {"yes", "no", "tRUE", "2", "01", " true", "true "}) {
    EXPECT_EQ(ParseOptions({std::string("-author=") + word}, "").outcome, ParseOutcome::kReject)
        << word;
  }
}

// The text for each name; that the binary's header is argv[0] as exec
// passed it is the end-to-end OptionsTest's.
TEST(UsageTextTest, HeaderShowsTheNameAsGiven) {
  // A path with directories and an empty name: the header shows whichever name is given.
  for (const char* name : {"./bin/md5sum", ""}) {
    EXPECT_EQ(UsageText(name), expected::Usage(name)) << name;
  }
  // A rejection's usage is built from the name passed to ParseOptions, which here is empty.
  EXPECT_EQ(ParseOptions({"-x"}, "").diagnostics,
            "flag provided but not defined: -x\n" + expected::Usage(""));
}

}  // namespace
}  // namespace sumbox::test
