// Through the built binary: the operands expanded by the program's own
// patterns.  Names with any byte value, matched and printed unchanged; "?"
// takes a byte that is no UTF-8 sequence as one character; "*" matches names
// that begin with dots; a wildcard in the first component, under the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {

using expected::Line;
using Names = std::vector<std::string>;

const std::string_view kSha256Abc = expected::For("sha256sum").abc;

class PatternsTest : public BinaryTest {
 protected:
  Result Sha256(const Names& operands, const std::string& cwd) {
    Invocation command = As("sha256sum", operands);
    command.cwd = cwd;
    return Execute(command);
  }
};

// The operand that names `name` alone: wildcard bytes escaped, which makes
// it a pattern; other names stay literal operands.
std::string Escaped(const std::string& name) {
  std::string operand;
  for (char c : name) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') operand += '\\';
    operand += c;
  }
  return operand;
}

TEST_F(PatternsTest, EveryByteValueInNamesIsPrintedUnchanged) {
  // "f" and each byte but NUL and "/"; then all those bytes in one name
  // (254 bytes), and reversed with one more byte: 255, the longest name.
  Names single, all;
  std::string every;
  for (int b = 1; b < 256; ++b) {
    if (b == '/') continue;
    every += static_cast<char>(b);
    single.push_back(std::string("f") + static_cast<char>(b));
  }
  all = single;
  all.push_back(every);
  all.push_back(std::string(every.rbegin(), every.rend()) + "~");
  ASSERT_EQ(all.back().size(), 255u);
  dir_.MakeDir("names");
  for (const std::string& name : all) WriteWholeFile(dir_.Path("names/" + name), name);

  auto lines = [](Names names) {
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) out += expected::LineOf("sha256sum", name, name);
    return out;
  };
  Names each;
  for (const std::string& name : all) each.push_back(Escaped(name));
  const struct {
    Names operands;
    std::string out;
  } cases[] = {
      {{"*"}, lines(all)},
      {each, lines(all)},
      // One character: a byte that is no UTF-8 sequence on its own counts as one.
      {{"f?"}, lines(single)},
      {{"[^f]*"}, lines({all[all.size() - 2], all.back()})},
  };
  for (const auto& c : cases) {
    const Result r = Sha256(c.operands, dir_.Path("names"));
    EXPECT_TRUE(r.out == c.out) << "operands " << testing::PrintToString(c.operands[0]) << ": "
                                << FirstDifference(r.out, c.out);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(PatternsTest, FirstWildcardComponentDirectlyUnderTheRoot) {
  // The temporary directory's first component with its last byte a
  // wildcard, e.g. '/tm?/sumbox-test-XXXXXX/a.txt'.
  dir_.WriteFile("a.txt", "abc");
  const std::string path = dir_.Path("a.txt");
  std::string operand = path;
  operand[path.find('/', 1) - 1] = '?';
  const Result r = Execute("sha256sum", {operand});
  EXPECT_EQ(r.out, Line(kSha256Abc, path)) << operand;
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(PatternsTest, StarMatchesNamesThatBeginWithTwoDots) {
  for (const char* name : {"...", "..a", ".b", "a"})
    dir_.WriteFile(std::string("d/") + name, "abc");
  const Result r = Execute("sha256sum", {"d/*"});
  EXPECT_EQ(r.out, Line(kSha256Abc, "d/...") + Line(kSha256Abc, "d/..a") +
                       Line(kSha256Abc, "d/.b") + Line(kSha256Abc, "d/a"));
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace sumbox::test
