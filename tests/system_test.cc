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
  class ForgetsErrno : public FakeSystem {
    int RawOpen(const char*, int) override {
      errno = 0;
      return -1;
    }
    int RawStat(const char*, struct stat*) override {
      errno = 0;
      return -1;
    }
  } system;
  EXPECT_EQ(system.Open("x", O_RDONLY).error, EIO);
  EXPECT_EQ(system.Stat("x").error, EIO);
}

}  // namespace
}  // namespace sumbox::test
