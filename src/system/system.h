// Everything the run asks of the operating system, behind one interface that
// it is handed.  RealSystem (real_system.h) calls the C library; a test
// derives from it and overrides the one attempt it injects a fault into.
//
// Each call has two layers.  The Raw* members make one attempt with the C
// library's conventions (-1 or null with errno, or an error number); they are
// what a real or a fake system provides.  The public members are the same
// calls as the run makes them: an attempt that a signal interrupted is made
// again, a descriptor that whoever opened it left non-blocking is waited on,
// and the result comes back as a CallResult, so that no caller can forget to
// repeat a call or read errno.
#ifndef SUMBOX_SYSTEM_SYSTEM_H_
#define SUMBOX_SYSTEM_SYSTEM_H_

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace sumbox {

// What a call gave: its value, or the error number it failed with (then
// `value` says nothing).
template <typename T>
struct [[nodiscard]] CallResult {
  T value{};
  int error = 0;
  bool ok() const { return error == 0; }
};

class System {
 public:
  virtual ~System() = default;

  // A descriptor.
  CallResult<int> Open(const char* path, int flags);
  // The number of bytes read (0 at the end) or written.
  CallResult<std::size_t> Read(int fd, void* buf, std::size_t count);
  CallResult<std::size_t> Write(int fd, const void* buf, std::size_t count);
  // Not repeated: after EINTR the descriptor is gone.  Nothing a caller could
  // do about a failure, so there is no result.
  virtual void Close(int fd) = 0;

  // The status of an open file, of a path, and of a path without following
  // a final symbolic link.
  CallResult<struct stat> Fstat(int fd);
  CallResult<struct stat> Stat(const char* path);
  CallResult<struct stat> Lstat(const char* path);

  // A hard link at `new_path` to the file at `existing`, each path taken
  // relative to its directory's descriptor (AT_FDCWD: the current
  // directory), as linkat; never replaces an entry.  `flags`
  // AT_SYMLINK_FOLLOW links the file a final symbolic link of `existing`
  // leads to.  The value is 0.
  CallResult<int> Linkat(int existing_dir, const char* existing, int new_dir, const char* new_path,
                         int flags);
  // The current directory's path into `buf`; ERANGE when it does not fit.
  // The value is `buf`.
  CallResult<char*> Getcwd(char* buf, std::size_t size);
  // The length of the link's text, which is not NUL-terminated.
  CallResult<std::size_t> Readlink(const char* path, char* buf, std::size_t size);
  // The BSDs' system information request, as sysctl(3) without a new value;
  // where the system has none, ENOSYS.  The value is 0.
  CallResult<int> Sysctl(const int* name, unsigned name_length, void* old, std::size_t* old_length);
  // Advice on how a file will be read, as posix_fadvise; where the system
  // takes no advice, success.  The value is 0.
  CallResult<int> Fadvise(int fd, off_t offset, off_t len, int advice);

  // A directory stream over the open directory `fd`, which it takes over;
  // on failure `fd` is still the caller's.
  CallResult<DIR*> OpenDirectory(int fd);
  // The next entry, or null at the end.
  CallResult<const dirent*> ReadDirectory(DIR* dir);
  virtual void CloseDirectory(DIR* dir) = 0;

  // The value of the environment variable `name`, or null.
  virtual const char* GetEnv(const char* name) = 0;

 protected:
  virtual int RawOpen(const char* path, int flags) = 0;
  virtual ssize_t RawRead(int fd, void* buf, std::size_t count) = 0;
  virtual ssize_t RawWrite(int fd, const void* buf, std::size_t count) = 0;
  virtual int RawFstat(int fd, struct stat* st) = 0;
  virtual int RawStat(const char* path, struct stat* st) = 0;
  virtual int RawLstat(const char* path, struct stat* st) = 0;
  virtual int RawLinkat(int existing_dir, const char* existing, int new_dir, const char* new_path,
                        int flags) = 0;
  virtual char* RawGetcwd(char* buf, std::size_t size) = 0;
  virtual ssize_t RawReadlink(const char* path, char* buf, std::size_t size) = 0;
  virtual int RawSysctl(const int* name, unsigned name_length, void* old,
                        std::size_t* old_length) = 0;
  // As posix_fadvise: 0 or an error number, errno untouched.
  virtual int RawFadvise(int fd, off_t offset, off_t len, int advice) = 0;
  virtual DIR* RawOpenDirectory(int fd) = 0;
  // Null both at the end and on failure; only a failure sets errno.
  virtual dirent* RawReadDirectory(DIR* dir) = 0;
  virtual int RawPoll(pollfd* fds, nfds_t count, int timeout_ms) = 0;

 private:
  // Blocks until `fd` is ready for `events`; false when it cannot be waited
  // for.
  bool WaitFor(int fd, short events);
};

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_SYSTEM_H_
