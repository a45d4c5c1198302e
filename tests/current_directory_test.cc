#include "system/current_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fault_injector.h"

namespace sumbox::test {
namespace {

// Getcwd answers `cwd`, as the C library does: ERANGE for a buffer too small.
class CurrentDirectoryAnswer : public FakeSystem {
 public:
  explicit CurrentDirectoryAnswer(std::string cwd) : cwd_(std::move(cwd)) {}

 protected:
  CallResult<void> RawGetcwd(char* buf, std::size_t size) override {
    if (size <= cwd_.size()) return CallError{ERANGE};
    std::memcpy(buf, cwd_.c_str(), cwd_.size() + 1);
    return {};
  }

 private:
  std::string cwd_;
};

// The sizes getcwd was asked with.
std::vector<std::size_t> SizesAsked(const FaultRecord& system) {
  std::vector<std::size_t> sizes;
  for (const Attempt& attempt : system.AttemptsOf(Call::kGetcwd)) sizes.push_back(attempt.count);
  return sizes;
}

TEST(AskCurrentDirectoryTest, GrowsItsBufferUntilThePathFits) {
  std::string deep(5000, 'd');
  deep[0] = '/';
  WithFaults<CurrentDirectoryAnswer> system(deep);
  EXPECT_EQ(AskCurrentDirectory(system), deep);
  EXPECT_EQ(SizesAsked(system), (std::vector<std::size_t>{4096, 8192}));
}

TEST(AskCurrentDirectoryTest, AFailureOtherThanAShortBufferEndsTheQueryAtOnce) {
  // ENOENT: the directory was removed.
  for (const int error : {ENOENT, EACCES, ENOMEM, EINVAL, EIO}) {
    // Only the first call fails: a query that asked again would get a path.
    FaultInjector system;
    system.Inject({.call = Call::kGetcwd, .error = error});
    EXPECT_EQ(AskCurrentDirectory(system), std::nullopt) << std::strerror(error);
    EXPECT_EQ(SizesAsked(system).size(), 1u) << std::strerror(error);
  }
}

}  // namespace
}  // namespace sumbox::test
