// A system for in-process tests: the real one, with what every such test
// needs in place of the process's own.  Writes to standard output and
// standard error are captured, the environment is the test's own, and the
// running executable's path is the one a test sets, if any.
//
// A test that injects a fault derives from it and overrides the one Raw*
// attempt it fails, calling RealSystem::Raw* where it lets the real call
// through; so a fault that fails with EINTR shows whether the caller repeats
// the call.  A test that needs only an answer (the executable's path) gives
// the answer, not an imitation of the calls that would give it.
#ifndef SUMBOX_TESTS_FAKE_SYSTEM_H_
#define SUMBOX_TESTS_FAKE_SYSTEM_H_

#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "system/real_system.h"

namespace sumbox::test {

class FakeSystem : public RealSystem {
 public:
  // When set, the running executable's path, in place of the system's answer.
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
  std::string ExecutablePath() override {
    return executable_path ? *executable_path : RealSystem::ExecutablePath();
  }

 protected:
  CallResult<std::size_t> RawWrite(int fd, const void* buf, std::size_t count) override {
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO) return RealSystem::RawWrite(fd, buf, count);
    (fd == STDOUT_FILENO ? stdout_text : stderr_text).append(static_cast<const char*>(buf), count);
    return count;
  }
};

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_FAKE_SYSTEM_H_
