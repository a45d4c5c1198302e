// A system for in-process tests: the real one, with what every such test
// needs in place of the process's own.  Writes to standard output and
// standard error are captured, standard input and the environment are the
// test's own, and the running executable's path is the one a test sets, if
// any.
//
// Faults are injected through FaultInjector (fault_injector.h), which sits
// above this class or above a test's own class derived from it; such a class
// fakes a value (what a query answers), never a failure.
#ifndef SUMBOX_TESTS_FAKE_SYSTEM_H_
#define SUMBOX_TESTS_FAKE_SYSTEM_H_

#include <poll.h>
#include <sys/stat.h>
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
  // The link through which Linux names the running program.
  static constexpr std::string_view kProcSelfExe = "/proc/self/exe";

  // When set, what the system records as the running executable's path,
  // given by /proc/self/exe and by the BSDs' sysctl queries alike.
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

 protected:
  static bool Captured(int fd) { return fd == STDOUT_FILENO || fd == STDERR_FILENO; }
  int StandardInput(int fd) const {
    return fd == STDIN_FILENO && standard_input >= 0 ? standard_input : fd;
  }

  int RawOpen(const char* path, int flags) override {
    const std::optional<std::string>& running = running_program ? running_program : executable_path;
    const bool program = running && path == kProcSelfExe;
    const int fd = RealSystem::RawOpen(program ? running->c_str() : path, flags);
    const auto type = file_types.find(path);
    if (fd >= 0 && type != file_types.end()) typed_[fd] = type->second;
    return fd;
  }
  int RawFstat(int fd, struct stat* st) override {
    const int result = RealSystem::RawFstat(fd, st);
    const auto type = typed_.find(fd);
    if (result == 0 && type != typed_.end()) st->st_mode = (st->st_mode & ~S_IFMT) | type->second;
    return result;
  }
  ssize_t RawRead(int fd, void* buf, std::size_t count) override {
    return RealSystem::RawRead(StandardInput(fd), buf, count);
  }
  ssize_t RawWrite(int fd, const void* buf, std::size_t count) override {
    if (!Captured(fd)) return RealSystem::RawWrite(fd, buf, count);
    (fd == STDOUT_FILENO ? stdout_text : stderr_text).append(static_cast<const char*>(buf), count);
    return static_cast<ssize_t>(count);
  }
  // What is captured can always be written; standard input is waited on
  // where it reads.
  int RawPoll(pollfd* fds, nfds_t count, int timeout_ms) override {
    if (count != 1) return RealSystem::RawPoll(fds, count, timeout_ms);
    if (Captured(fds->fd)) {
      fds->revents = static_cast<short>(fds->events & POLLOUT);
      return 1;
    }
    pollfd entry = *fds;
    entry.fd = StandardInput(fds->fd);
    const int ready = RealSystem::RawPoll(&entry, 1, timeout_ms);
    fds->revents = entry.revents;
    return ready;
  }
  ssize_t RawReadlink(const char* path, char* buf, std::size_t size) override {
    if (executable_path && path == kProcSelfExe) {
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

 private:
  std::map<int, mode_t> typed_;  // descriptors opened on a path of file_types
};

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_FAKE_SYSTEM_H_
