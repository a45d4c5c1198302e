// A system for in-process tests: the real one, except where a test sets a
// hook.  Each hook replaces one attempt of its call (so a hook that fails
// with EINTR shows whether the caller repeats it); the Pass* members reach
// the real call from inside a hook.  Writes to standard output and standard
// error are captured unless a write hook is set.
#ifndef SUMBOX_TESTS_FAKE_SYSTEM_H_
#define SUMBOX_TESTS_FAKE_SYSTEM_H_

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "system/real_system.h"

namespace sumbox::test {

class FakeSystem : public RealSystem {
 public:
  std::function<int(const char* path, int flags)> open;
  std::function<ssize_t(int fd, void* buf, std::size_t count)> read;
  std::function<ssize_t(int fd, const void* buf, std::size_t count)> write;
  std::function<void(int fd)> close;
  std::function<int(int fd, struct stat* st)> fstat;
  std::function<int(const char* path, struct stat* st)> stat;
  std::function<int(const char* path, struct stat* st)> lstat;
  std::function<int(const char* existing, const char* new_path)> link;
  std::function<char*(char* buf, std::size_t size)> getcwd;
  std::function<ssize_t(const char* path, char* buf, std::size_t size)> readlink;
  std::function<DIR*(int fd)> open_directory;
  std::function<dirent*(DIR* dir)> read_directory;
  std::function<int(const int* name, unsigned name_length, void* old, std::size_t* old_length)>
      sysctl;

  // When set, what the system records as the running executable's path,
  // given by /proc/self/exe and by the BSDs' sysctl queries alike.
  std::optional<std::string> executable_path;
  // The environment the run sees; nothing else of the test's own.
  std::map<std::string, std::string> environment;

  // What was written to standard output and standard error.
  std::string stdout_text;
  std::string stderr_text;

  int PassOpen(const char* path, int flags) { return RealSystem::RawOpen(path, flags); }
  ssize_t PassRead(int fd, void* buf, std::size_t count) {
    return RealSystem::RawRead(fd, buf, count);
  }
  // Captures what goes to standard output and standard error.
  ssize_t PassWrite(int fd, const void* buf, std::size_t count) {
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO) return RealSystem::RawWrite(fd, buf, count);
    (fd == STDOUT_FILENO ? stdout_text : stderr_text).append(static_cast<const char*>(buf), count);
    return static_cast<ssize_t>(count);
  }
  void PassClose(int fd) { RealSystem::Close(fd); }
  int PassFstat(int fd, struct stat* st) { return RealSystem::RawFstat(fd, st); }
  int PassStat(const char* path, struct stat* st) { return RealSystem::RawStat(path, st); }
  int PassLstat(const char* path, struct stat* st) { return RealSystem::RawLstat(path, st); }
  int PassLink(const char* existing, const char* new_path) {
    return RealSystem::RawLink(existing, new_path);
  }
  char* PassGetcwd(char* buf, std::size_t size) { return RealSystem::RawGetcwd(buf, size); }
  DIR* PassOpenDirectory(int fd) { return RealSystem::RawOpenDirectory(fd); }
  dirent* PassReadDirectory(DIR* dir) { return RealSystem::RawReadDirectory(dir); }

  void Close(int fd) override {
    if (close) {
      close(fd);
    } else {
      RealSystem::Close(fd);
    }
  }
  const char* GetEnv(const char* name) override {
    const auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  }

 protected:
  int RawOpen(const char* path, int flags) override {
    return open ? open(path, flags) : RealSystem::RawOpen(path, flags);
  }
  ssize_t RawRead(int fd, void* buf, std::size_t count) override {
    return read ? read(fd, buf, count) : RealSystem::RawRead(fd, buf, count);
  }
  ssize_t RawWrite(int fd, const void* buf, std::size_t count) override {
    return write ? write(fd, buf, count) : PassWrite(fd, buf, count);
  }
  int RawFstat(int fd, struct stat* st) override {
    return fstat ? fstat(fd, st) : RealSystem::RawFstat(fd, st);
  }
  int RawStat(const char* path, struct stat* st) override {
    return stat ? stat(path, st) : RealSystem::RawStat(path, st);
  }
  int RawLstat(const char* path, struct stat* st) override {
    return lstat ? lstat(path, st) : RealSystem::RawLstat(path, st);
  }
  int RawLink(const char* existing, const char* new_path) override {
    return link ? link(existing, new_path) : RealSystem::RawLink(existing, new_path);
  }
  char* RawGetcwd(char* buf, std::size_t size) override {
    return getcwd ? getcwd(buf, size) : RealSystem::RawGetcwd(buf, size);
  }
  DIR* RawOpenDirectory(int fd) override {
    return open_directory ? open_directory(fd) : RealSystem::RawOpenDirectory(fd);
  }
  dirent* RawReadDirectory(DIR* dir) override {
    return read_directory ? read_directory(dir) : RealSystem::RawReadDirectory(dir);
  }
  // As the BSDs answer: the length with its NUL when asked without a buffer,
  // else the path and its NUL, or ENOMEM when the buffer is too small.
  int RawSysctl(const int* name, unsigned name_length, void* old,
                std::size_t* old_length) override {
    if (sysctl) return sysctl(name, name_length, old, old_length);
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
  ssize_t RawReadlink(const char* path, char* buf, std::size_t size) override {
    if (readlink) return readlink(path, buf, size);
    if (executable_path && std::string_view(path) == "/proc/self/exe") {
      const std::size_t n = std::min(size, executable_path->size());
      std::memcpy(buf, executable_path->data(), n);
      return static_cast<ssize_t>(n);
    }
    return RealSystem::RawReadlink(path, buf, size);
  }
};

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_FAKE_SYSTEM_H_
