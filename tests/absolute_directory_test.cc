#include "installing/absolute_directory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sumbox::test {
namespace {

// A fake view of the system: "." is the directory named `dot_names` (which
// PWD must equal to count as the same file), and the system reports `cwd`.
struct FakeDirectories {
  std::optional<std::string> dot_names = "/home/u/src";  // nothing: "." cannot be examined
  std::optional<std::string> cwd = "/home/u/src";        // nothing: the system cannot tell
  int cwd_queries = 0;

  DirectoryProbe Probe() {
    DirectoryProbe probe;
    probe.same_file_as_dot = [this](const std::string& pwd) -> std::optional<bool> {
      if (!dot_names) return std::nullopt;
      return pwd == *dot_names;
    };
    probe.system_current_directory = [this] {
      ++cwd_queries;
      return cwd;
    };
    return probe;
  }
};

TEST(MakeAbsoluteTest, RelativeAndAbsoluteArguments) {
  const struct {
    const char* arg;
    const char* out;
  } cases[] = {
      {".", "/home/u/src"},
      {"..", "/home/u"},
      {"../bin", "/home/u/bin"},
      {"bin/", "/home/u/src/bin"},
      {"/usr/local/bin/", "/usr/local/bin"},
      {"//x//", "/x"},
      {"/a/../b", "/b"},
      {"../../../..", "/"},
      {"/", "/"},
  };
  for (const char* pwd : {"/home/u/src", static_cast<const char*>(nullptr)}) {
    for (const auto& c : cases) {
      FakeDirectories system;
      EXPECT_EQ(MakeAbsolute(c.arg, pwd, system.Probe()), c.out) << c.arg;
    }
  }
}

TEST(MakeAbsoluteTest, AbsoluteArgumentNeverAsksForTheCurrentDirectory) {
  FakeDirectories system;
  system.dot_names.reset();
  system.cwd.reset();
  EXPECT_EQ(MakeAbsolute("/usr//bin/", "/home/u/src", system.Probe()), "/usr/bin");
  EXPECT_EQ(system.cwd_queries, 0);
}

TEST(FindCurrentDirectoryTest, PwdIsUsedOnlyWhenAbsoluteAndTheSameFileAsDot) {
  // "." is /real/src, reached through the symbolic link /home/u/src.
  const struct {
    const char* pwd;
    std::optional<std::string> dot_names;
    std::optional<std::string> cwd;
    std::optional<std::string> out;
  } cases[] = {
      {"/home/u/src", "/home/u/src", "/real/src", "/home/u/src"},  // PWD preferred
      {"/home/u/old", "/home/u/src", "/real/src", "/real/src"},    // stale PWD
      {"home/u/src", "/home/u/src", "/real/src", "/real/src"},     // relative PWD
      {"", "/home/u/src", "/real/src", "/real/src"},               // empty PWD
      {nullptr, "/home/u/src", "/real/src", "/real/src"},          // no PWD
      {"/home/u/src", std::nullopt, "/real/src", std::nullopt},    // "." unreadable
      {"src", std::nullopt, "/real/src", "/real/src"},             // ... needs an absolute PWD
      // "." and ".." in PWD: cleaning them could lead elsewhere than "."
      // through symbolic links, so PWD is not used, even when it names ".".
      {"/home/u/src/.", "/home/u/src/.", "/real/src", "/real/src"},
      {"/home/u/x/../src", "/home/u/x/../src", "/real/src", "/real/src"},
      {"/home/u/src/..", "/home/u/src/..", "/real/src", "/real/src"},
      {"/home/u/.src", "/home/u/.src", "/real/src", "/home/u/.src"},  // only whole components
      {"/home/u/old", "/home/u/src", std::nullopt, std::nullopt},     // the system cannot tell
      {nullptr, "/home/u/src", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    FakeDirectories system{c.dot_names, c.cwd};
    const char* shown = c.pwd ? c.pwd : "(unset)";
    EXPECT_EQ(FindCurrentDirectory(c.pwd, system.Probe()), c.out) << shown;
    // A failure leaves a relative argument without an absolute form.
    EXPECT_EQ(MakeAbsolute("bin", c.pwd, system.Probe()).has_value(), c.out.has_value()) << shown;
  }
}

}  // namespace
}  // namespace sumbox::test
