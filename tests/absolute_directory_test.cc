#include "installing/absolute_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "fault_injector.h"
#include "scoped_chdir.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

const std::string kOtherDevice = "/mnt/other";

// Answers the status of "." as the directory that `dot_names` names (PWD
// must name the same file to count), and `cwd` as the current directory, or
// that the system cannot tell (it was removed) when `cwd` is nothing.  Below
// kOtherDevice, a path has the inode number it has without that prefix, on
// another device.
class DirectoryAnswers : public FakeSystem {
 public:
  DirectoryAnswers(std::string dot_names, std::optional<std::string> cwd)
      : dot_names_(std::move(dot_names)), cwd_(std::move(cwd)) {}

  std::optional<std::string> CurrentDirectory() override {
    ++current_directory_asked;
    return cwd_;
  }
  int current_directory_asked = 0;

 protected:
  CallResult<struct stat> RawStat(const char* path) override {
    const std::string name = path;
    const bool elsewhere = name.starts_with(kOtherDevice);
    const std::string on_first = elsewhere ? name.substr(kOtherDevice.size()) : name;
    struct stat st {};
    st.st_dev = elsewhere ? 4 : 1;
    st.st_ino = on_first == "." || on_first == dot_names_ ? 2 : 3;
    return st;
  }

 private:
  std::string dot_names_;
  std::optional<std::string> cwd_;
};

using DirectoriesSystem = WithFaults<DirectoryAnswers>;

// A system with those answers, where "." cannot be examined when `dot_names`
// is nothing.
std::unique_ptr<DirectoriesSystem> Directories(std::optional<std::string> dot_names = "/home/u/src",
                                               std::optional<std::string> cwd = "/home/u/src") {
  auto system = std::make_unique<DirectoriesSystem>(dot_names.value_or(""), std::move(cwd));
  if (!dot_names)
    system->Inject({.call = Call::kStat, .error = EACCES, .times = kEvery, .path = "."});
  return system;
}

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
      const auto system = Directories();
      if (pwd != nullptr) system->environment["PWD"] = pwd;
      EXPECT_EQ(MakeAbsolute(*system, c.arg), c.out) << c.arg;
    }
  }
}

TEST(MakeAbsoluteTest, AbsoluteArgumentNeverAsksForTheCurrentDirectory) {
  const auto system = Directories(std::nullopt, std::nullopt);
  system->environment["PWD"] = "/home/u/src";
  EXPECT_EQ(MakeAbsolute(*system, "/usr//bin/"), "/usr/bin");
  EXPECT_EQ(system->current_directory_asked, 0);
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
      // The inode number of "." on another device: another file.
      {"/mnt/other/home/u/src", "/home/u/src", "/real/src", "/real/src"},
      {"/home/u/old", "/home/u/src", std::nullopt, std::nullopt},  // the system cannot tell
      {nullptr, "/home/u/src", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto system = Directories(c.dot_names, c.cwd);
    if (c.pwd != nullptr) system->environment["PWD"] = c.pwd;
    const char* shown = c.pwd ? c.pwd : "(unset)";
    EXPECT_EQ(FindCurrentDirectory(*system), c.out) << shown;
    // A failure leaves a relative argument without an absolute form.
    EXPECT_EQ(MakeAbsolute(*system, "bin").has_value(), c.out.has_value()) << shown;
  }
}

// With the system's own answers: PWD that reaches "." through a symbolic
// link names the same file as ".", so it is kept, link and all.
TEST(FindCurrentDirectoryTest, PwdThroughASymbolicLinkIsKept) {
  TempDir dir;
  dir.MakeDir("real");
  ASSERT_EQ(::symlink("real", dir.Path("alias").c_str()), 0);
  const ScopedChdir in_real(dir.Path("real"));
  FaultInjector system;
  system.environment["PWD"] = dir.Path("alias");
  EXPECT_EQ(FindCurrentDirectory(system), dir.Path("alias"));
  EXPECT_EQ(system.Attempts(Call::kGetcwd), 0);
  system.environment["PWD"] = dir.Path("real/..");  // a ".." component: not trusted
  EXPECT_EQ(FindCurrentDirectory(system), dir.Path("real"));
}

}  // namespace
}  // namespace sumbox::test
