#include "system/current_directory.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_system.h"

namespace sumbox::test {
namespace {

TEST(CurrentDirectoryTest, GrowsItsBufferAndFailsWhenTheSystemCannotTell) {
  std::string deep(5000, 'd');
  deep[0] = '/';
  FakeSystem system;
  std::vector<std::size_t> sizes;
  system.getcwd = [&](char* buf, std::size_t size) -> char* {
    sizes.push_back(size);
    if (size <= deep.size()) {
      errno = ERANGE;
      return nullptr;
    }
    std::memcpy(buf, deep.c_str(), deep.size() + 1);
    return buf;
  };
  EXPECT_EQ(CurrentDirectory(system), deep);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4096, 8192}));

  system.getcwd = [](char*, std::size_t) -> char* {
    errno = ENOENT;  // the directory was removed
    return nullptr;
  };
  EXPECT_EQ(CurrentDirectory(system), std::nullopt);
}

TEST(CurrentDirectoryTest, AFailureOtherThanAShortBufferEndsTheQueryAtOnce) {
  for (const int error : {ENOENT, EACCES, ENOMEM, EINVAL, EIO}) {
    FakeSystem system;
    int calls = 0;
    // Only the first call fails: a query that asked again would get a path.
    system.getcwd = [&](char* buf, std::size_t size) -> char* {
      if (++calls == 1) {
        errno = error;
        return nullptr;
      }
      return system.PassGetcwd(buf, size);
    };
    EXPECT_EQ(CurrentDirectory(system), std::nullopt) << std::strerror(error);
    EXPECT_EQ(calls, 1) << std::strerror(error);
  }
}

}  // namespace
}  // namespace sumbox::test
