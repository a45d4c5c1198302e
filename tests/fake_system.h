// A system for in-process tests: the real one, with what every such test
// needs in place of the process's own.  Writes to standard output and
// standard error are captured, the environment is the test's own, and the
// running executable's path is the one a test sets, if any.
//
// A test that injects a fault derives from it and overrides the one Raw*
// attempt it fails, calling RealSystem::Raw* where it lets the real call
// through; so a fault that fails with EINTR shows whether the caller repeats
// the call.  Nothing else is mirrored here.
#ifndef SUMBOX_TESTS_FAKE_SYSTEM_H_
#define SUMBOX_TESTS_FAKE_SYSTEM_H_

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "system/real_system.h"

namespace sumbox::test {

class FakeSystem : public RealSystem {
 public:
  // When set, what the system records as the running executable's path,
  // given by /proc/self/exe and by the BSDs' sysctl queries alike.
  std::optional<std::string> executable_path;
  // The environment the run sees; nothing else of the test's own.
  std::map<std::string, std::string> environment;

  // What was written to standard output and standard error.
  std::string stdout_text;
  std::string stderr_text;

  const char* GetEnv(const char* name) override {
    const auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  }

 protected:
  ssize_t RawWrite(int fd, const void* buf, std::size_t count) override {
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO) return RealSystem::RawWrite(fd, buf, count);
    (fd == STDOUT_FILENO ? stdout_text : stderr_text).append(static_cast<const char*>(buf), count);
    return static_cast<ssize_t>(count);
  }
  ssize_t RawReadlink(const char* path, char* buf, std::size_t size) override {
    if (executable_path && std::string_view(path) == "/proc/self/exe") {
      const std::size_t n = std::min(size, executable_path->size());
      std::memcpy(buf, executable_path->data(), n);
      return static_cast<ssize_t>(n);
    }
    return RealSystem::RawReadlink(path, buf, size);
  }
  // As the BSDs answer: the length with its NUL when asked without a buffer,
  // else the path and its NUL, or ENOMEM when the buffer is too small.
  int RawSysctl(const int* name, unsigned name_length, void* old,
                std::size_t* old_length) override {
    if (!executable_path) return RealSystem::RawSysctl(name, name_length, old, old_length);
    const std::size_t needed = executable_path->size() + 1;
    if (old != nullptr) {
      if (*old_length < needed) {
        errno = ENOMEM;
        return -1;
      }
      std::memcpy(old, executable_path->c_str(), needed);
    }
    *old_length = needed;
    return 0;
  }
};

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_FAKE_SYSTEM_H_
