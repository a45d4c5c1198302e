#include "installing/absolute_directory.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_system.h"

namespace sumbox::test {
namespace {

const std::string kOtherDevice = "/mnt/other";

// A system whose "." is the directory that `dot_names` names (PWD must name
// the same file to count), and which reports `cwd` as the current directory.
// Below kOtherDevice, a path has the inode number it has without that prefix,
// on another device.
class DirectoriesSystem : public FakeSystem {
 public:
  DirectoriesSystem(std::optional<std::string> dot_names = "/home/u/src",
                    std::optional<std::string> cwd = "/home/u/src")
      : dot_names_(std::move(dot_names)), cwd_(std::move(cwd)) {}

  int cwd_queries = 0;

 protected:
  int RawStat(const char* path, struct stat* st) override {
    const std::string name = path;
    if (name == "." && !dot_names_) {
      errno = EACCES;
      return -1;
    }
    const bool elsewhere = name.starts_with(kOtherDevice);
    const std::string on_first = elsewhere ? name.substr(kOtherDevice.size()) : name;
    *st = {};
    st->st_dev = elsewhere ? 4 : 1;
    st->st_ino = on_first == "." || on_first == dot_names_ ? 2 : 3;
    return 0;
  }
  char* RawGetcwd(char* buf, std::size_t size) override {
    ++cwd_queries;
    if (!cwd_) {
      errno = ENOENT;  // the directory was removed
      return nullptr;
    }
    if (size <= cwd_->size()) {
      errno = ERANGE;
      return nullptr;
    }
    std::memcpy(buf, cwd_->c_str(), cwd_->size() + 1);
    return buf;
  }

 private:
  std::optional<std::string> dot_names_, cwd_;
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
      DirectoriesSystem system;
      if (pwd != nullptr) system.environment["PWD"] = pwd;
      EXPECT_EQ(MakeAbsolute(system, c.arg), c.out) << c.arg;
    }
  }
}

TEST(MakeAbsoluteTest, AbsoluteArgumentNeverAsksForTheCurrentDirectory) {
  DirectoriesSystem system(std::nullopt, std::nullopt);
  system.environment["PWD"] = "/home/u/src";
  EXPECT_EQ(MakeAbsolute(system, "/usr//bin/"), "/usr/bin");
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
      // The inode number of "." on another device: another file.
      {"/mnt/other/home/u/src", "/home/u/src", "/real/src", "/real/src"},
      {"/home/u/old", "/home/u/src", std::nullopt, std::nullopt},  // the system cannot tell
      {nullptr, "/home/u/src", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    DirectoriesSystem system(c.dot_names, c.cwd);
    if (c.pwd != nullptr) system.environment["PWD"] = c.pwd;
    const char* shown = c.pwd ? c.pwd : "(unset)";
    EXPECT_EQ(FindCurrentDirectory(system), c.out) << shown;
    // A failure leaves a relative argument without an absolute form.
    EXPECT_EQ(MakeAbsolute(system, "bin").has_value(), c.out.has_value()) << shown;
  }
}

// Answers getcwd through `answer`, counting the sizes it is asked with.
class GetcwdSystem : public FakeSystem {
 public:
  std::function<char*(char* buf, std::size_t size)> answer;
  std::vector<std::size_t> sizes;

 protected:
  char* RawGetcwd(char* buf, std::size_t size) override {
    sizes.push_back(size);
    return answer(buf, size);
  }
};

TEST(SystemCurrentDirectoryTest, GrowsItsBufferUntilThePathFits) {
  std::string deep(5000, 'd');
  deep[0] = '/';
  GetcwdSystem system;
  system.answer = [&](char* buf, std::size_t size) -> char* {
    if (size <= deep.size()) {
      errno = ERANGE;
      return nullptr;
    }
    std::memcpy(buf, deep.c_str(), deep.size() + 1);
    return buf;
  };
  EXPECT_EQ(SystemCurrentDirectory(system), deep);
  EXPECT_EQ(system.sizes, (std::vector<std::size_t>{4096, 8192}));
}

TEST(SystemCurrentDirectoryTest, AFailureOtherThanAShortBufferEndsTheQueryAtOnce) {
  // ENOENT: the directory was removed.
  for (const int error : {ENOENT, EACCES, ENOMEM, EINVAL, EIO}) {
    GetcwdSystem system;
    // Only the first call fails: a query that asked again would get a path.
    system.answer = [&](char* buf, std::size_t size) -> char* {
      if (system.sizes.size() == 1) {
        errno = error;
        return nullptr;
      }
      return ::getcwd(buf, size);
    };
    EXPECT_EQ(SystemCurrentDirectory(system), std::nullopt) << std::strerror(error);
    EXPECT_EQ(system.sizes.size(), 1u) << std::strerror(error);
  }
}

}  // namespace
}  // namespace sumbox::test
