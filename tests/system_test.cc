// What the System interface itself promises its callers, whatever the calls
// beneath it do.
#include "system/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "fake_system.h"

namespace sumbox::test {
namespace {

TEST(SystemTest, AFailureThatSetsNoErrorNumberStillCarriesOne) {
  FakeSystem system;
  system.open = [](const char*, int) {
    errno = 0;
    return -1;
  };
  system.stat = [](const char*, struct stat*) {
    errno = 0;
    return -1;
  };
  EXPECT_EQ(system.Open("x", O_RDONLY).error, EIO);
  struct stat st {};
  EXPECT_EQ(system.Stat("x", &st), EIO);
}

}  // namespace
}  // namespace sumbox::test
