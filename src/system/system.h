// Everything sumbox asks of the operating system, behind one interface that
// the run is handed.  RealSystem (real_system.h) calls the C library; tests
// derive from it to inject EINTR, EIO, short writes or faked paths.
//
// The Raw* calls make one attempt each, with the C library's conventions
// (-1 or null with errno).  The public calls repeat an attempt that a signal
// interrupted, so no caller can forget to, and hand back the error number
// with the result, so no caller reads errno.
#ifndef SUMBOX_SYSTEM_SYSTEM_H_
#define SUMBOX_SYSTEM_SYSTEM_H_

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace sumbox {

// What a call gave: its value, or the error number it failed with (then
// `value` is the call's failure value, -1 or null).
template <typename T>
struct [[nodiscard]] CallResult {
  T value;
  int error = 0;
  bool ok() const { return error == 0; }
};

class System {
 public:
  virtual ~System() = default;

  // A descriptor.
  CallResult<int> Open(const char* path, int flags) {
    return Repeat([&] { return RawOpen(path, flags); }, -1);
  }
  // The number of bytes read or written.
  CallResult<ssize_t> Read(int fd, void* buf, std::size_t count) {
    return Repeat([&] { return RawRead(fd, buf, count); }, ssize_t{-1});
  }
  CallResult<ssize_t> Write(int fd, const void* buf, std::size_t count) {
    return Repeat([&] { return RawWrite(fd, buf, count); }, ssize_t{-1});
  }
  // Not repeated: after EINTR the descriptor is gone.  Nothing a caller could
  // do about a failure.
  virtual void Close(int fd) = 0;
  // These return 0 or the error number.
  int Fstat(int fd, struct stat* st) {
    return Repeat([&] { return RawFstat(fd, st); }, -1).error;
  }
  int Stat(const char* path, struct stat* st) {
    return Repeat([&] { return RawStat(path, st); }, -1).error;
  }
  int Lstat(const char* path, struct stat* st) {
    return Repeat([&] { return RawLstat(path, st); }, -1).error;
  }
  int Link(const char* existing, const char* new_path) {
    return Repeat([&] { return RawLink(existing, new_path); }, -1).error;
  }
  int Getcwd(char* buf, std::size_t size) {
    return Repeat([&] { return RawGetcwd(buf, size); }, static_cast<char*>(nullptr)).error;
  }
  // The length of the link's text, which is not NUL-terminated.
  CallResult<ssize_t> Readlink(const char* path, char* buf, std::size_t size) {
    return Repeat([&] { return RawReadlink(path, buf, size); }, ssize_t{-1});
  }
  // The number of descriptors with events.
  CallResult<int> Poll(pollfd* fds, nfds_t count, int timeout_ms) {
    return Repeat([&] { return RawPoll(fds, count, timeout_ms); }, -1);
  }
  // Advice on how a file will be read, as posix_fadvise: 0 or an error
  // number.  Where the system takes no advice, 0.
  int Fadvise(int fd, off_t offset, off_t len, int advice) {
    for (;;) {
      const int result = RawFadvise(fd, offset, len, advice);
      if (result != EINTR) return result;
    }
  }

  // A directory stream over the open directory `fd`, which it takes over;
  // on failure `fd` is still the caller's.
  CallResult<DIR*> OpenDirectory(int fd) {
    return Repeat([&] { return RawOpenDirectory(fd); }, static_cast<DIR*>(nullptr));
  }
  // The next entry; null both at the end and on failure, which `error` tells
  // apart (the C library sets errno only for a failure).
  CallResult<const dirent*> ReadDirectory(DIR* dir) {
    for (;;) {
      errno = 0;
      const dirent* entry = RawReadDirectory(dir);
      if (entry != nullptr || errno == 0) return {entry, 0};
      if (errno != EINTR) return {nullptr, errno};
    }
  }
  virtual void CloseDirectory(DIR* dir) = 0;

  // The BSDs' system information request, as sysctl(3) without a new value:
  // 0 or an error number.  Where the system has none, ENOSYS.
  int Sysctl(const int* name, unsigned name_length, void* old, std::size_t* old_length) {
    return Repeat([&] { return RawSysctl(name, name_length, old, old_length); }, -1).error;
  }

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
  virtual DIR* RawOpenDirectory(int fd) = 0;
  virtual dirent* RawReadDirectory(DIR* dir) = 0;
  virtual int RawSysctl(const int* name, unsigned name_length, void* old,
                        std::size_t* old_length) = 0;

 private:
  // Makes `call` again while it fails with EINTR; `failed` is its failure
  // value.
  template <typename Call, typename T>
  static CallResult<T> Repeat(Call call, T failed) {
    for (;;) {
      const T result = call();
      if (result != failed) return {result, 0};
      // A failure always carries an error number, even from a call that
      // forgot to set one.
      if (errno != EINTR) return {result, errno != 0 ? errno : EIO};
    }
  }
};

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_SYSTEM_H_
