// A system for in-process tests: the real one, with what every such test
// needs in place of the process's own.  Writes to standard output and
// standard error are captured, standard input and the environment are the
// test's own, and the running executable's path is the one a test sets, if
// any: given as the answer, not as an imitation of the calls that would give
// it.
//
// Faults are injected through FaultInjector (fault_injector.h), which sits
// above this class or above a test's own class derived from it; such a class
// fakes a value (what a query answers), never a failure.
#ifndef SUMBOX_TESTS_FAKE_SYSTEM_H_
#define SUMBOX_TESTS_FAKE_SYSTEM_H_

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "system/executable_path.h"
#include "system/real_system.h"

namespace sumbox::test {

class FakeSystem : public RealSystem {
 public:
  // When set, the running executable's path, in place of the system's answer.
  std::optional<std::string> executable_path;
  // When set, the file that opening /proc/self/exe opens: the running
  // program itself, which need not be what its path names by now.  Unset,
  // it is the file at `executable_path`, when that is set.
  std::optional<std::string> running_program;
  // The environment the run sees; nothing else of the test's own.
  std::map<std::string, std::string> environment;
  // When set, the descriptor that standard input reads and waits on; unset,
  // it is the process's own.
  int standard_input = -1;
  // The file type that the status of a file opened on one of these paths
  // reports, whatever the file is: a directory where a system would let it
  // be read like a file, a file where a directory was opened.
  std::map<std::string, mode_t> file_types;

  // What was written to standard output and standard error.
  std::string stdout_text;
  std::string stderr_text;

  void Close(int fd) override {
    typed_.erase(fd);
    RealSystem::Close(fd);
  }

  const char* GetEnv(const char* name) override {
    const auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  }
  std::string ExecutablePath() override {
    return executable_path ? *executable_path : RealSystem::ExecutablePath();
  }

 protected:
  static bool Captured(int fd) { return fd == STDOUT_FILENO || fd == STDERR_FILENO; }
  int StandardInput(int fd) const {
    return fd == STDIN_FILENO && standard_input >= 0 ? standard_input : fd;
  }

  CallResult<int> RawOpen(const char* path, int flags) override {
    const std::optional<std::string>& running = running_program ? running_program : executable_path;
    const bool program = running && std::string_view(path) == kProcSelfExe;
    const CallResult<int> fd = RealSystem::RawOpen(program ? running->c_str() : path, flags);
    const auto type = file_types.find(path);
    if (fd.ok() && type != file_types.end()) typed_[fd.value()] = type->second;
    return fd;
  }
  CallResult<struct stat> RawFstat(int fd) override {
    const CallResult<struct stat> result = RealSystem::RawFstat(fd);
    const auto type = typed_.find(fd);
    if (!result.ok() || type == typed_.end()) return result;
    struct stat st = result.value();
    st.st_mode = (st.st_mode & ~S_IFMT) | type->second;
    return st;
  }
  CallResult<std::size_t> RawRead(int fd, void* buf, std::size_t count) override {
    return RealSystem::RawRead(StandardInput(fd), buf, count);
  }
  CallResult<std::size_t> RawWrite(int fd, const void* buf, std::size_t count) override {
    if (!Captured(fd)) return RealSystem::RawWrite(fd, buf, count);
    (fd == STDOUT_FILENO ? stdout_text : stderr_text).append(static_cast<const char*>(buf), count);
    return count;
  }
  // What is captured can always be written; standard input is waited on
  // where it reads.
  CallResult<short> RawPoll(int fd, short events) override {
    if (Captured(fd)) return static_cast<short>(events & POLLOUT);
    return RealSystem::RawPoll(StandardInput(fd), events);
  }

 private:
  std::map<int, mode_t> typed_;  // descriptors opened on a path of `file_types`
};

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_FAKE_SYSTEM_H_
