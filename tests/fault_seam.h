// In-process helpers around the system-call table sys::Raw(): putting it
// back after a test, capturing what is printed on standard output, and
// running code in another current directory.
#ifndef SUMBOX_TESTS_FAULT_SEAM_H_
#define SUMBOX_TESTS_FAULT_SEAM_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core/sys.h"

namespace fault {

// Puts the whole sys::Raw() table back as it was when constructed.
class RawCallsGuard {
 public:
  RawCallsGuard() : saved_(sys::Raw()) {}
  ~RawCallsGuard() { sys::Raw() = saved_; }
  RawCallsGuard(const RawCallsGuard&) = delete;
  RawCallsGuard& operator=(const RawCallsGuard&) = delete;

 private:
  sys::RawCalls saved_;
};

// While alive, writes to standard output through the seam are appended to
// text() instead of reaching the descriptor; other descriptors are written.
class CapturedStdout {
 public:
  CapturedStdout() : saved_(sys::Raw().write) {
    Text().clear();
    sys::Raw().write = Write;
  }
  ~CapturedStdout() { sys::Raw().write = saved_; }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  const std::string& text() const { return Text(); }

 private:
  static std::string& Text() {
    static std::string text;
    return text;
  }
  static ssize_t Write(int fd, const void* buf, size_t count) {
    if (fd != STDOUT_FILENO) return sys::RealCalls().write(fd, buf, count);
    Text().append(static_cast<const char*>(buf), count);
    return static_cast<ssize_t>(count);
  }
  ssize_t (*saved_)(int, const void*, size_t);
};

// While alive, the Linux executable-path query (readlink of /proc/self/exe
// through the seam) reports `recorded` instead; other links are read.
class FakedExecutablePath {
 public:
  explicit FakedExecutablePath(std::string recorded) : saved_(sys::Raw().readlink) {
    Recorded() = std::move(recorded);
    sys::Raw().readlink = Readlink;
  }
  ~FakedExecutablePath() { sys::Raw().readlink = saved_; }
  FakedExecutablePath(const FakedExecutablePath&) = delete;
  FakedExecutablePath& operator=(const FakedExecutablePath&) = delete;

  void set(std::string recorded) { Recorded() = std::move(recorded); }

 private:
  static std::string& Recorded() {
    static std::string recorded;
    return recorded;
  }
  static ssize_t Readlink(const char* path, char* buf, size_t size) {
    if (std::string_view(path) != "/proc/self/exe")
      return sys::RealCalls().readlink(path, buf, size);
    const std::size_t n = std::min(size, Recorded().size());
    std::memcpy(buf, Recorded().data(), n);
    return static_cast<ssize_t>(n);
  }
  ssize_t (*saved_)(const char*, char*, size_t);
};

// Runs the enclosed code in another current directory; tests share a process.
class ChdirGuard {
 public:
  explicit ChdirGuard(const std::string& dir) : saved_(::open(".", O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(::chdir(dir.c_str()), 0) << dir;
  }
  ~ChdirGuard() {
    EXPECT_EQ(::fchdir(saved_), 0);
    ::close(saved_);
  }
  ChdirGuard(const ChdirGuard&) = delete;
  ChdirGuard& operator=(const ChdirGuard&) = delete;

 private:
  int saved_;
};

}  // namespace fault

#endif  // SUMBOX_TESTS_FAULT_SEAM_H_
