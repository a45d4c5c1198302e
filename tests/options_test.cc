#include "commands/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_output.h"

namespace sumbox::test {
namespace {

using Outcome = ParsedOptions::Outcome;

const std::string kUsage = expected::Usage("md5sum");

std::string Rejected(const std::string& message) { return message + "\n" + kUsage; }

std::string Describe(const std::vector<std::string>& args) {
  std::string text = "args:";
  for (const std::string& arg : args) text += " '" + arg + "'";
  return text;
}

TEST(ParseOptionsTest, AcceptedFormsRejectionsAndHelp) {
  const struct {
    std::vector<std::string> args;
    Outcome outcome;
    bool author;
    std::string install;
    std::vector<std::string> operands;
    std::string diagnostics;
  } cases[] = {
      {{}, Outcome::kRun, false, "", {}, ""},
      {{"a.txt", "b"}, Outcome::kRun, false, "", {"a.txt", "b"}, ""},
      // author
      {{"-author"}, Outcome::kRun, true, "", {}, ""},
      {{"--author"}, Outcome::kRun, true, "", {}, ""},
      {{"-author=false"}, Outcome::kRun, false, "", {}, ""},
      {{"--author=True", "x"}, Outcome::kRun, true, "", {"x"}, ""},
      {{"-author", "false"}, Outcome::kRun, true, "", {"false"}, ""},
      {{"-author=true", "-author=0"}, Outcome::kRun, false, "", {}, ""},
      {{"-author=yes"},
       Outcome::kReject,
       false,
       "",
       {},
       Rejected("invalid boolean value \"yes\" for -author: parse error")},
      {{"-author="},
       Outcome::kReject,
       false,
       "",
       {},
       Rejected("invalid boolean value \"\" for -author: parse error")},
      {{"--author=a\"\\\n\xff"},
       Outcome::kReject,
       false,
       "",
       {},
       Rejected("invalid boolean value \"a\\\"\\\\\\n\\xff\" for -author: parse error")},
      // install
      {{"-install=dir"}, Outcome::kRun, false, "dir", {}, ""},
      {{"--install", "dir", "x"}, Outcome::kRun, false, "dir", {"x"}, ""},
      {{"-install=a=b"}, Outcome::kRun, false, "a=b", {}, ""},
      {{"-install="}, Outcome::kRun, false, "", {}, ""},
      {{"-install", ""}, Outcome::kRun, false, "", {}, ""},
      {{"-install", "-author"}, Outcome::kRun, false, "-author", {}, ""},
      {{"-install", "--", "x"}, Outcome::kRun, false, "--", {"x"}, ""},
      {{"-install=a", "-install", "b"}, Outcome::kRun, false, "b", {}, ""},
      {{"-install=a", "-install="}, Outcome::kRun, false, "", {}, ""},
      {{"-install"}, Outcome::kReject, false, "", {}, Rejected("flag needs an argument: -install")},
      {{"--install"},
       Outcome::kReject,
       false,
       "",
       {},
       Rejected("flag needs an argument: -install")},
      {{"-author", "-install=d"}, Outcome::kRun, true, "d", {}, ""},
      // End of options.
      {{"--"}, Outcome::kRun, false, "", {}, ""},
      {{"--", "--", "-author"}, Outcome::kRun, false, "", {"--", "-author"}, ""},
      {{"-author", "--", "-install"}, Outcome::kRun, true, "", {"-install"}, ""},
      {{"-"}, Outcome::kRun, false, "", {"-"}, ""},
      {{"-", "-author"}, Outcome::kRun, false, "", {"-", "-author"}, ""},
      {{"", "-author"}, Outcome::kRun, false, "", {"", "-author"}, ""},
      {{"a.txt", "-author"}, Outcome::kRun, false, "", {"a.txt", "-author"}, ""},
      {{"-author", "a.txt", "-x"}, Outcome::kRun, true, "", {"a.txt", "-x"}, ""},
      // Syntax errors show the whole argument.
      {{"---x"}, Outcome::kReject, false, "", {}, Rejected("bad flag syntax: ---x")},
      {{"---"}, Outcome::kReject, false, "", {}, Rejected("bad flag syntax: ---")},
      {{"-=x"}, Outcome::kReject, false, "", {}, Rejected("bad flag syntax: -=x")},
      {{"--=x"}, Outcome::kReject, false, "", {}, Rejected("bad flag syntax: --=x")},
      // Undefined names show the name without its value.
      {{"-x"}, Outcome::kReject, false, "", {}, Rejected("flag provided but not defined: -x")},
      {{"--x=1"}, Outcome::kReject, false, "", {}, Rejected("flag provided but not defined: -x")},
      {{"-H"}, Outcome::kReject, false, "", {}, Rejected("flag provided but not defined: -H")},
      {{"-Author"},
       Outcome::kReject,
       false,
       "",
       {},
       Rejected("flag provided but not defined: -Author")},
      {{"-auth"},
       Outcome::kReject,
       false,
       "",
       {},
       Rejected("flag provided but not defined: -auth")},
      {{"-inst=d"},
       Outcome::kReject,
       false,
       "",
       {},
       Rejected("flag provided but not defined: -inst")},
      // The first problem stops parsing.
      {{"-x", "-h"},
       Outcome::kReject,
       false,
       "",
       {},
       Rejected("flag provided but not defined: -x")},
      {{"-author=yes", "-install"},
       Outcome::kReject,
       false,
       "",
       {},
       Rejected("invalid boolean value \"yes\" for -author: parse error")},
      // Help, with or without a value.
      {{"-h"}, Outcome::kHelp, false, "", {}, kUsage},
      {{"-help"}, Outcome::kHelp, false, "", {}, kUsage},
      {{"--h"}, Outcome::kHelp, false, "", {}, kUsage},
      {{"--help"}, Outcome::kHelp, false, "", {}, kUsage},
      {{"--help=1"}, Outcome::kHelp, false, "", {}, kUsage},
      {{"-h=", "a"}, Outcome::kHelp, false, "", {}, kUsage},
      {{"-help=", "-x"}, Outcome::kHelp, false, "", {}, kUsage},
      {{"-author", "-h", "-x"}, Outcome::kHelp, false, "", {}, kUsage},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed = ParseOptions(c.args, "md5sum");
    EXPECT_EQ(parsed.outcome, c.outcome) << Describe(c.args);
    EXPECT_EQ(parsed.diagnostics, c.diagnostics) << Describe(c.args);
    if (c.outcome != Outcome::kRun) continue;
    EXPECT_EQ(parsed.author, c.author) << Describe(c.args);
    EXPECT_EQ(parsed.install, c.install) << Describe(c.args);
    EXPECT_EQ(parsed.operands, c.operands) << Describe(c.args);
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
    EXPECT_EQ(parsed.outcome, Outcome::kRun) << w.word;
    EXPECT_EQ(parsed.author, w.value) << w.word;
  }
  for (const char* word : {"yes", "no", "tRUE", "2", "01", " true", "true "}) {
    EXPECT_EQ(ParseOptions({std::string("-author=") + word}, "").outcome, Outcome::kReject) << word;
  }
}

TEST(UsageTextTest, HeaderShowsTheNameAsGiven) {
  EXPECT_EQ(UsageText("./bin/md5sum"), expected::Usage("./bin/md5sum"));
  EXPECT_EQ(UsageText(""), expected::Usage(""));
  EXPECT_EQ(ParseOptions({"-x"}, "").diagnostics,
            "flag provided but not defined: -x\n" + expected::Usage(""));
}

}  // namespace
}  // namespace sumbox::test
