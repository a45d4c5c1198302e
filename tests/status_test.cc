#include "status/status.h"

#include <gtest/gtest.h>

#include <string>

namespace sumbox::test {
namespace {

TEST(StatusTest, EachKindEndsTheRunItsOwnWay) {
  EXPECT_EQ(Status().ending(), RunEnding::Exit(0));
  EXPECT_EQ(Status::Failure("out of memory").ending(), RunEnding::Exit(1));
  EXPECT_EQ(Status::Failure("out of memory").message(), "out of memory");
  EXPECT_EQ(Status::ReaderGone().ending(), RunEnding::Sigpipe());
  EXPECT_EQ(Status::ReaderGone().message(), "");
}

TEST(ExpectedTest, HoldsAValueOrTheFailureInItsPlace) {
  Expected<std::string> value = std::string("abc");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, "abc");
  Expected<std::string> failure = Status::Failure("cannot list d: Cannot allocate memory");
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.TakeStatus().message(), "cannot list d: Cannot allocate memory");
}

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
