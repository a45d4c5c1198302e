#include "status/status.h"

#include <gtest/gtest.h>

#include <string>

namespace sumbox::test {
namespace {

// Each access in the wrong state would hand on something that is not there:
// a success with nothing to show for it, a value that was never made, or a
// success where a failure was asked for.  Each stops the program instead.
TEST(ExpectedDeathTest, EachAccessInTheWrongStateStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ Expected<int> nothing = Status(); }, "");
  EXPECT_DEATH(
      {
        Expected<std::string> failed = Status::Failure("out of memory");
        (void)*failed;
      },
      "");
  EXPECT_DEATH(
      {
        const Expected<std::string> failed = Status::Failure("out of memory");
        (void)*failed;
      },
      "");
  EXPECT_DEATH(
      {
        Expected<std::string> failed = Status::Failure("out of memory");
        (void)failed->size();
      },
      "");
  EXPECT_DEATH(
      {
        Expected<std::string> value = std::string("abc");
        (void)value.TakeStatus();
      },
      "");
}

}  // namespace
}  // namespace sumbox::test
