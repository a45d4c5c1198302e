// Runs the enclosed code in another current directory: the tests of
// relative paths share one process.
#ifndef SUMBOX_TESTS_SCOPED_CHDIR_H_
#define SUMBOX_TESTS_SCOPED_CHDIR_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace sumbox::test {

class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir)
      : saved_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(::chdir(dir.c_str()), 0) << dir;
  }
  ~ScopedChdir() {
    EXPECT_EQ(::fchdir(saved_), 0);
    ::close(saved_);
  }
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  int saved_;
};

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_SCOPED_CHDIR_H_
