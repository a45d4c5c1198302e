// Through the built binary: the banner.  -author prints the maker's banner
// and takes precedence over everything else: no link is made and no digest
// is computed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {
namespace fs = std::filesystem;

class BannerTest : public BinaryTest {};

TEST_F(BannerTest, AuthorWinsOverEverythingElse) {
  const std::string bin = dir_.Path("bin");
  dir_.MakeDir("bin");
  dir_.WriteFile("a.txt", "abc");
  const struct {
    const char* link;
    std::vector<std::string> args;
  } cases[] = {
      {"prog/sumbox", {"-author", "-install", bin}},
      {"prog/sumbox", {"--install=" + bin, "--author"}},
      {"sha256sum", {"-author", "a.txt"}},  // a file to digest
      {"sha256sum", {"-author"}},           // standard input to digest
      {"sumbox", {"-author", "md5sum"}},    // a command named by the first operand
  };
  for (const auto& c : cases) {
    const Result r = Execute(c.link, c.args, "abc");
    std::string label = c.link;
    for (const std::string& arg : c.args) label += " " + arg;
    EXPECT_EQ(r.out, expected::Banner()) << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(r.exit_code, 0) << label;
  }
  EXPECT_TRUE(fs::is_empty(bin));
}

}  // namespace
}  // namespace sumbox::test
