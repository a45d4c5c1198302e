// A system whose calls a test arms to fail with EINTR, to show that their
// callers make them again and get the same result.
#ifndef SUMBOX_TESTS_INTERRUPTING_SYSTEM_H_
#define SUMBOX_TESTS_INTERRUPTING_SYSTEM_H_

#include <gtest/gtest.h>

#include <cerrno>

#include "fake_system.h"

namespace sumbox::test {

// The attempts of one call: `times` of them fail with EINTR, after the first
// `after` went through.
struct Interruptions {
  explicit Interruptions(int times_to_fail = 0, int after_calls = 0)
      : times(times_to_fail), after(after_calls) {}
  // True when this attempt is to fail, errno set.
  bool Fail() {
    ++calls;
    if (calls <= after || injected == times) return false;
    ++injected;
    errno = EINTR;
    return true;
  }
  int times, after;
  int calls = 0, injected = 0;
};

// The call failed `times` times and was made again afterwards.
inline void ExpectInterrupted(const Interruptions& call, int times, const char* name) {
  EXPECT_EQ(call.injected, times) << name << ": the fault was not injected";
  EXPECT_GT(call.calls, times) << name << ": not made again after EINTR";
}

class InterruptingSystem : public FakeSystem {
 public:
  Interruptions open, read, fstat, stat, lstat, getcwd;

 protected:
  int RawOpen(const char* path, int flags) override {
    return open.Fail() ? -1 : RealSystem::RawOpen(path, flags);
  }
  ssize_t RawRead(int fd, void* buf, std::size_t count) override {
    return read.Fail() ? -1 : RealSystem::RawRead(fd, buf, count);
  }
  int RawFstat(int fd, struct stat* st) override {
    return fstat.Fail() ? -1 : RealSystem::RawFstat(fd, st);
  }
  int RawStat(const char* path, struct stat* st) override {
    return stat.Fail() ? -1 : RealSystem::RawStat(path, st);
  }
  int RawLstat(const char* path, struct stat* st) override {
    return lstat.Fail() ? -1 : RealSystem::RawLstat(path, st);
  }
  char* RawGetcwd(char* buf, std::size_t size) override {
    return getcwd.Fail() ? nullptr : RealSystem::RawGetcwd(buf, size);
  }
};

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_INTERRUPTING_SYSTEM_H_
