/*
 * Checks ExpandOperands, which turns command-line operands into one list of paths sorted by bytes,
 * with each path given once. A table of operands is expanded over a temporary tree, with the
 * current directory moved into it, and covers wildcard classes, escapes, hidden names, links,
 * repeated slashes and malformed patterns. A second test sends every directory open back to one
 * directory, so nesting can reach the limit without long real paths. The last test runs the linked
 * binary under a 1 MiB stack to show that deep operands expand without exhausting it.
 */
#include "digest/file_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_util.h"
#include "fake_system.h"
#include "scoped_chdir.h"

namespace {

using Paths = std::vector<std::string>;

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// "*" and then `text` `count` times.
std::string Starred(const std::string& text, int count) {
  std::string out = "*";
  out += Repeat(text, count);
  return out;
}

TEST(ExpandOperandsTest, ExpandsOperandsInOneSortedList) {
  e2e::TempDir root;
  root.WriteFile("top.txt", "");
  for (const char* name :
       {"a.txt", "b.txt", "B.txt", ".hidden.txt", "ab.txt", "x1.txt", "x[1].txt", "caf\xc3\xa9.txt",
        "sub/x.log", "sub/y.log", "sub/deep/z.log", "other/x.log"}) {
    root.WriteFile(std::string("cwd/") + name, "");
  }
  // The link's target never exists, yet both "*.txt" and the literal "dangling.txt" list it: a
  // final link is not followed when deciding whether an entry exists.
  ASSERT_EQ(::symlink("missing-target", root.Path("cwd/dangling.txt").c_str()), 0);
  // The link's ".." is its target's parent, but the result text is cleaned.
  root.WriteFile("elsewhere/f.txt", "");
  root.MakeDir("elsewhere/target");
  ASSERT_EQ(::symlink("../elsewhere/target", root.Path("cwd/link").c_str()), 0);
  ScopedChdir in_cwd(root.Path("cwd"));
  FakeSystem system;

  // Byte order puts "." (0x2e) before "B" (0x42), and "B" before "a" (0x61); "*" also matches the
  // hidden name here.
  const Paths all_txt = {".hidden.txt",     "B.txt",        "a.txt",  "ab.txt",  "b.txt",
                         "caf\xc3\xa9.txt", "dangling.txt", "x1.txt", "x[1].txt"};
  const Paths sub_logs = {"sub/x.log", "sub/y.log"};
  const struct {
    Paths operands;
    Paths expected;
  } cases[] = {
      {{"*.txt"}, all_txt},
      {{"./*.txt"}, all_txt},
      {{".*"}, {".hidden.txt"}},
      {{"?.txt"}, {"B.txt", "a.txt", "b.txt"}},
      {{"caf?.txt"}, {"caf\xc3\xa9.txt"}},
      {{"[ab].txt"}, {"a.txt", "b.txt"}},
      {{"[a-b].txt"}, {"a.txt", "b.txt"}},
      {{"[^a].txt"}, {"B.txt", "b.txt"}},
      {{"[!a].txt"}, {"a.txt"}},
      {{"[b-a].txt"}, {}},
      {{"*.TXT"}, {}},
      {{"x[1].txt"}, {"x1.txt"}},
      {{"x\\[1].txt"}, {"x[1].txt"}},
      {{"a\\b.txt"}, {"ab.txt"}},
      {{"sub/*.log"}, sub_logs},
      {{"sub//*.log"}, sub_logs},
      {{"./sub/*.log"}, sub_logs},
      {{"sub/./*.log"}, sub_logs},
      {{"sub/deep/../*.log"}, sub_logs},
      {{"sub/*"}, {"sub/deep", "sub/x.log", "sub/y.log"}},
      {{"*/*.log"}, {"other/x.log", "sub/x.log", "sub/y.log"}},
      {{"*/*/*.log"}, {"sub/deep/z.log"}},
      {{"../*.txt"}, {"../top.txt"}},
      {{"link/../*.txt"}, {"f.txt"}},
      {{"sub/"}, {"sub/"}},
      {{"sub//x.log"}, {"sub//x.log"}},
      {{"./a.txt"}, {"./a.txt"}},
      {{"*/"}, {}},
      {{"s?b/"}, {}},
      {{"*/."}, {}},
      {{"*//x.log"}, {}},
      {{"missing/*"}, {}},
      {{"a.txt", "*.txt"}, all_txt},
      {{"./a.txt", "a.txt"}, {"./a.txt", "a.txt"}},
      {{"b.txt", "a.txt"}, {"a.txt", "b.txt"}},
      {{"missing.txt"}, {}},
      {{"dangling.txt"}, {"dangling.txt"}},
      {{"-"}, {}},
      {{"[a-"}, {}},
      {{"a*["}, {}},
      {{"[]a].txt"}, {}},
      {{"sub\\/x.log"}, {}},
      {{"s[/]b"}, {}},
      {{"a*[", "b.txt"}, {"b.txt"}},  // only the malformed operand is dropped
  };
  for (const auto& c : cases) {
    // The first operand in the message tells which case failed.
    EXPECT_EQ(ExpandOperands(system, c.operands).paths.ToStrings(), c.expected)
        << "first operand: '" << c.operands[0] << "'";
  }
}

TEST(ExpandOperandsTest, NestingStopsAtTenThousandLevels) {
  e2e::TempDir dir;
  dir.MakeDir("a");
  ScopedChdir in_dir(dir.path());
  // Every directory opened lists the test's own, so a nesting as deep as the
  // limit can be expanded without a path the system would refuse as too long.
  FakeSystem system;
  system.open = [&](const char* path, int flags) {
    return system.PassOpen(flags & O_DIRECTORY ? dir.path().c_str() : path, flags);
  };
  // Components after the first wildcard component: 9999 are expanded...
  const Paths deepest = ExpandOperands(system, {Starred("/a", 9999)}).paths.ToStrings();
  // ...10000 or more make the operand yield nothing.
  const Paths too_deep =
      ExpandOperands(system, {Starred("/a", 10000), Starred("/", 100000)}).paths.ToStrings();
  // Starred("/a", 9999) is "*" followed by 9999 "/a". Each listed directory holds just "a", so
  // every level matches once and the cleaned path is "a" followed by 9999 "/a".
  std::string expected = "a";
  expected += Repeat("/a", 9999);
  EXPECT_EQ(deepest, Paths{expected});
  EXPECT_EQ(too_deep, Paths{});
}

// The real binary under a 1 MiB stack: deep operands must not exhaust it.
TEST(ExpandOperandsTest, DeepOperandsRunInASmallStack) {
  e2e::TempDir dir;
  const std::string chain = Repeat("d/", 199) + "d";
  dir.WriteFile(chain + "/f", "abc");
  dir.WriteFile("a.txt", "abc");
  e2e::Command command;
  // The shell lowers its stack limit, then execs the binary named as $0, with the remaining
  // entries as its operands.
  command.program = "/bin/sh";
  command.argv = {"/bin/sh",
                  "-c",
                  "ulimit -s 1024 && exec \"$0\" \"$@\"",
                  e2e::LinkBinary(dir.path(), "sha256sum"),
                  "*/" + chain.substr(2) + "/f",  // 200 levels, all there
                  Starred("/d", 9999),            // the limit; the chain ends before
                  Starred("/d", 10000),
                  Starred("/", 100000),
                  "a.txt"};
  command.cwd = dir.path();
  const e2e::Result r = e2e::Run(command);
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  ";
  // Output follows the sorted list, not operand order: "a.txt" comes before "d/..." though it was
  // the last operand. Both files share one digest because both hold "abc".
  EXPECT_EQ(r.out, abc + "a.txt\n" + abc + chain + "/f\n");
  EXPECT_EQ(r.err, "");
  // The operands that name nothing, at or past the limit, add no message and no failing status.
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
