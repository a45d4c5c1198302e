// Everything sumbox asks of the operating system, behind one interface that
// the run is handed.  RealSystem (real_system.h) calls the C library; tests
// derive from it to inject EINTR, EIO, short writes or faked paths.
//
// The Raw* calls make one attempt each, with the C library's conventions
// (-1 or null with errno).  The public wrappers repeat a call that a signal
// interrupted, so no caller can forget to.
#ifndef SUMBOX_BASE_SYSTEM_H_
#define SUMBOX_BASE_SYSTEM_H_

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace sys {

// Makes `call` again while it fails with EINTR.
template <typename Call>
auto RepeatOnEintr(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

class System {
 public:
  virtual ~System() = default;

  int Open(const char* path, int flags) {
    return RepeatOnEintr([&] { return RawOpen(path, flags); });
  }
  ssize_t Read(int fd, void* buf, std::size_t count) {
    return RepeatOnEintr([&] { return RawRead(fd, buf, count); });
  }
  ssize_t Write(int fd, const void* buf, std::size_t count) {
    return RepeatOnEintr([&] { return RawWrite(fd, buf, count); });
  }
  // Not repeated: after EINTR the descriptor is gone.
  virtual int Close(int fd) = 0;
  int Fstat(int fd, struct stat* st) {
    return RepeatOnEintr([&] { return RawFstat(fd, st); });
  }
  int Stat(const char* path, struct stat* st) {
    return RepeatOnEintr([&] { return RawStat(path, st); });
  }
  int Lstat(const char* path, struct stat* st) {
    return RepeatOnEintr([&] { return RawLstat(path, st); });
  }
  int Link(const char* existing, const char* new_path) {
    return RepeatOnEintr([&] { return RawLink(existing, new_path); });
  }
  char* Getcwd(char* buf, std::size_t size) {
    for (;;) {
      char* result = RawGetcwd(buf, size);
      if (result != nullptr || errno != EINTR) return result;
    }
  }
  ssize_t Readlink(const char* path, char* buf, std::size_t size) {
    return RepeatOnEintr([&] { return RawReadlink(path, buf, size); });
  }
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) {
    return RepeatOnEintr([&] { return RawPoll(fds, count, timeout_ms); });
  }
  // Advice on how a file will be read, as posix_fadvise: 0 or an error
  // number (errno is left alone).  Where the system takes no advice, 0.
  int Fadvise(int fd, off_t offset, off_t len, int advice) {
    for (;;) {
      const int result = RawFadvise(fd, offset, len, advice);
      if (result != EINTR) return result;
    }
  }

  // A directory stream over the open directory `fd`, which it takes over;
  // null with errno on failure (then `fd` is still the caller's).
  virtual DIR* OpenDirectory(int fd) = 0;
  // The next entry, or null at the end or on failure (errno tells which).
  virtual const dirent* ReadDirectory(DIR* dir) = 0;
  virtual void CloseDirectory(DIR* dir) = 0;

#if defined(__NetBSD__) || defined(__FreeBSD__)
  int Sysctl(const int* name, unsigned name_length, void* old, std::size_t* old_length) {
    return RepeatOnEintr([&] { return RawSysctl(name, name_length, old, old_length); });
  }
#endif

  // The value of the environment variable `name`, or null.
  virtual const char* GetEnv(const char* name) = 0;

  // Sets the disposition of `signal` to ignored for the rest of the run.
  virtual void IgnoreSignal(int signal) = 0;
  // Ends the process by `signal` with its default action, whatever the
  // signal's state was at start.  Returns only when it could not.
  virtual void EndBySignal(int signal) = 0;

 protected:
  virtual int RawOpen(const char* path, int flags) = 0;
  virtual ssize_t RawRead(int fd, void* buf, std::size_t count) = 0;
  virtual ssize_t RawWrite(int fd, const void* buf, std::size_t count) = 0;
  virtual int RawFstat(int fd, struct stat* st) = 0;
  virtual int RawStat(const char* path, struct stat* st) = 0;
  virtual int RawLstat(const char* path, struct stat* st) = 0;
  virtual int RawLink(const char* existing, const char* new_path) = 0;
  virtual char* RawGetcwd(char* buf, std::size_t size) = 0;
  virtual ssize_t RawReadlink(const char* path, char* buf, std::size_t size) = 0;
  virtual int RawPoll(pollfd* fds, nfds_t count, int timeout_ms) = 0;
  virtual int RawFadvise(int fd, off_t offset, off_t len, int advice) = 0;
#if defined(__NetBSD__) || defined(__FreeBSD__)
  virtual int RawSysctl(const int* name, unsigned name_length, void* old,
                        std::size_t* old_length) = 0;
#endif
};

}  // namespace sys

#endif  // SUMBOX_BASE_SYSTEM_H_
