/*
 * Checks that ExpandOperands turns operands into one sorted path list. Wildcard operands are
 * matched against directory listings read through the given system, and their results are cleaned.
 * Literal operands are kept exactly as written when they exist. Each test builds a temporary tree,
 * expands operands through a fake or fault-injecting system, and compares the returned texts. The
 * injecting system also shows that every descriptor and stream it opened was closed, and that
 * interrupted calls were made again.
 */
#include "expansion/operand_expansion.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "deep_operands.h"
#include "fake_system.h"
#include "fault_injector.h"
#include "scoped_chdir.h"
#include "temp_dir.h"
#include "test_values.h"
#include "text/path_clean.h"

namespace sumbox::test {
namespace {

using Paths = std::vector<std::string>;

TEST(ExpandOperandsTest, ExpandsOperandsInOneSortedList) {
  TempDir root;
  root.WriteFile("top.txt", "");
  for (const char* name :
       {"a.txt", "b.txt", "B.txt", ".hidden.txt", "ab.txt", "x1.txt", "x[1].txt", "caf\xc3\xa9.txt",
        "sub/x.log", "sub/y.log", "sub/deep/z.log", "other/x.log"}) {
    root.WriteFile(std::string("cwd/") + name, "");
  }
  // A link whose target is missing: the literal operand naming it is still kept, so its existence
  // is judged on the link itself.
  ASSERT_EQ(::symlink("missing-target", root.Path("cwd/dangling.txt").c_str()), 0);
  // The link's ".." is its target's parent, but the result text is cleaned.
  root.WriteFile("elsewhere/f.txt", "");
  root.MakeDir("elsewhere/target");
  ASSERT_EQ(::symlink("../elsewhere/target", root.Path("cwd/link").c_str()), 0);
  ScopedChdir in_cwd(root.Path("cwd"));
  FaultInjector system;  // no fault: it only counts what is opened

  // Sorted byte by byte, so "." and uppercase names come before lowercase ones; the dangling link
  // is matched like any other entry.
  const Paths all_txt = {".hidden.txt",     "B.txt",        "a.txt",  "ab.txt",  "b.txt",
                         "caf\xc3\xa9.txt", "dangling.txt", "x1.txt", "x[1].txt"};
  const Paths sub_logs = {"sub/x.log", "sub/y.log"};
  // Results come back sorted and without repeated texts, as the "a.txt", "*.txt" case shows.
  // "./a.txt" and "a.txt" stay apart because they differ as text. A missing or malformed operand,
  // or a wildcard operand with a trailing "/", "." or empty component, gives no path and no error.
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
    // All cases share one system, so the checks after the loop cover every stream opened by any
    // case.
    Expected<PathList> paths = ExpandOperands(system, c.operands);
    ASSERT_TRUE(paths.ok()) << "first operand: '" << c.operands[0]
                            << "': " << paths.TakeStatus().message();
    EXPECT_EQ(ToStrings(*paths), c.expected) << "first operand: '" << c.operands[0] << "'";
  }
  // Shows that the listings went through the injector, so the empty unclosed report below means
  // something.
  EXPECT_GT(system.streams_opened(), 0);
  EXPECT_EQ(system.Unclosed(), "");
}

TEST(ExpandOperandsTest, NestingStopsAtTenThousandLevels) {
  TempDir dir;
  dir.MakeDir("a");
  ScopedChdir in_dir(dir.path());
  // Every directory opened lists the test's own, so a nesting as deep as the
  // limit can be expanded without a path the system would refuse as too long.
  class ListsOneDirectory : public FakeSystem {
   public:
    explicit ListsOneDirectory(std::string dir) : dir_(std::move(dir)) {}

   protected:
    // Every directory open, whatever its path, opens the test's directory instead, which holds
    // only "a"; so each level of the expansion finds "a" again.
    CallResult<int> RawOpen(const char* path, int flags) override {
      return FakeSystem::RawOpen(flags & O_DIRECTORY ? dir_.c_str() : path, flags);
    }

   private:
    std::string dir_;
  } system(dir.path());
  // Components after the first wildcard component: 9999 are expanded...
  Expected<PathList> deepest = ExpandOperands(system, {Starred("/a", 9999)});
  ASSERT_TRUE(deepest.ok()) << deepest.TakeStatus().message();
  // ...10000 or more make the operand yield nothing.
  Expected<PathList> too_deep =
      ExpandOperands(system, {Starred("/a", 10000), Starred("/", 100000)});
  ASSERT_TRUE(too_deep.ok()) << too_deep.TakeStatus().message();
  // The deepest result is "a" followed by 9999 more "/a", which is 10000 components in all.
  std::string expected = "a";
  expected += Repeated("/a", 9999);
  EXPECT_EQ(ToStrings(*deepest), Paths{expected});
  EXPECT_EQ(ToStrings(*too_deep), Paths{});
}

TEST(ExpandOperandsTest, RepeatsInterruptedLstatAndDirectoryOpen) {
  TempDir dir;
  for (const char* name : {"a.txt", "sub/x", "sub/y"}) dir.WriteFile(name, "");

  FaultInjector system;
  // The literal operand's existence test, and the listed directory.
  const FaultId lstat = system.Inject({.call = Call::kLstat, .error = EINTR, .times = 2});
  const FaultId open = system.Inject({.call = Call::kOpen, .error = EINTR, .times = 2});
  Expected<PathList> paths = ExpandOperands(system, {dir.Path("a.txt"), dir.Path("sub/*")});
  ASSERT_TRUE(paths.ok()) << paths.TakeStatus().message();
  // The literal operand's text is kept as given, while the listed names are compared after
  // CleanPath, as the expansion cleans them.
  EXPECT_EQ(ToStrings(*paths),
            (std::vector<std::string>{dir.Path("a.txt"), CleanPath(dir.Path("sub/x")),
                                      CleanPath(dir.Path("sub/y"))}));
  EXPECT_TRUE(MadeAgain(system, lstat, 2)) << "lstat";
  EXPECT_TRUE(MadeAgain(system, open, 2)) << "open";
  // The retried opens must leave nothing open.
  EXPECT_EQ(system.Unclosed(), "");
}

}  // namespace
}  // namespace sumbox::test
