// Everything the run asks of the operating system, behind one interface that
// it is handed.  RealSystem (real_system.h) calls the C library; a test
// derives from it and answers or fails what it needs to.
//
// Every call gives a CallResult: its value, or the error number it failed
// with; nothing reads errno.  A call that gives no value gives a
// CallResult<void>.  Three members give no CallResult: the releases Close and
// CloseDirectory, whose failure a caller could do nothing about, and GetEnv,
// which asks the process and not the system.
//
// The calls come in two layers.  The protected Raw* members make one attempt
// each; they are what a real or a fake system provides, and what a test fails
// to inject a fault.  The public members of the same names are the calls as
// the run makes them: an attempt that a signal interrupted is made again, and
// a descriptor that whoever opened it left non-blocking is waited on.
//
// Two members answer a whole question, the executable's path and the current
// directory.  By default they ask the Raw* calls (executable_path.h,
// current_directory.h); a test that needs only the answer gives it directly.
#ifndef SUMBOX_SYSTEM_SYSTEM_H_
#define SUMBOX_SYSTEM_SYSTEM_H_

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace sumbox {

// The error number a call failed with, never 0.
struct CallError {
  int number;
};

// What a call gave: its value, or the error number it failed with.  Asked for
// the value of a failure, it stops the program, in every build.
template <typename T>
class [[nodiscard]] CallResult {
 public:
  CallResult(T value) : value_(std::move(value)) {}
  CallResult(CallError failure) : error_(failure.number) {
    if (error_ == 0) std::abort();  // a failure with no error number
  }

  bool ok() const { return error_ == 0; }
  // 0 for a success.
  int error() const { return error_; }
  const T& value() const {
    if (!ok()) std::abort();
    return value_;
  }

 private:
  T value_{};
  int error_ = 0;
};

template <>
class [[nodiscard]] CallResult<void> {
 public:
  CallResult() = default;
  CallResult(CallError failure) : error_(failure.number) {
    if (error_ == 0) std::abort();
  }

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

 private:
  int error_ = 0;
};

class System {
 public:
  virtual ~System() = default;

  // A descriptor.
  CallResult<int> Open(const char* path, int flags);
  // The number of bytes read (0 at the end) or written.
  CallResult<std::size_t> Read(int fd, void* buf, std::size_t count);
  CallResult<std::size_t> Write(int fd, const void* buf, std::size_t count);
  // Not repeated: after EINTR the descriptor is gone.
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
  // leads to.
  CallResult<void> Linkat(int existing_dir, const char* existing, int new_dir, const char* new_path,
                          int flags);
  // The current directory's path into `buf`, NUL-terminated; ERANGE when it
  // does not fit.
  CallResult<void> Getcwd(char* buf, std::size_t size);
  // The length of the link's text, which is not NUL-terminated.
  CallResult<std::size_t> Readlink(const char* path, char* buf, std::size_t size);
  // The BSDs' system information request, as sysctl(3) without a new value;
  // where the system has none, ENOSYS.
  CallResult<void> Sysctl(const int* name, unsigned name_length, void* old,
                          std::size_t* old_length);
  // Advice on how a file will be read, as posix_fadvise; where the system
  // takes no advice, success.
  CallResult<void> Fadvise(int fd, off_t offset, off_t len, int advice);

  // A directory stream over the open directory `fd`, which it takes over;
  // on failure `fd` is still the caller's.
  CallResult<DIR*> OpenDirectory(int fd);
  // The next entry, or null at the end.
  CallResult<const dirent*> ReadDirectory(DIR* dir);
  virtual void CloseDirectory(DIR* dir) = 0;

  // The value of the environment variable `name`, or null.
  virtual const char* GetEnv(const char* name) = 0;

  // The path through which the running executable was started, as the
  // system records it; empty when it cannot tell (executable_path.h).
  virtual std::string ExecutablePath();
  // The current directory's path as the system reports it, however long;
  // nothing when it cannot tell (current_directory.h).
  virtual std::optional<std::string> CurrentDirectory();

 protected:
  // One attempt each, with the public members' results.
  virtual CallResult<int> RawOpen(const char* path, int flags) = 0;
  virtual CallResult<std::size_t> RawRead(int fd, void* buf, std::size_t count) = 0;
  virtual CallResult<std::size_t> RawWrite(int fd, const void* buf, std::size_t count) = 0;
  virtual CallResult<struct stat> RawFstat(int fd) = 0;
  virtual CallResult<struct stat> RawStat(const char* path) = 0;
  virtual CallResult<struct stat> RawLstat(const char* path) = 0;
  virtual CallResult<void> RawLinkat(int existing_dir, const char* existing, int new_dir,
                                     const char* new_path, int flags) = 0;
  virtual CallResult<void> RawGetcwd(char* buf, std::size_t size) = 0;
  virtual CallResult<std::size_t> RawReadlink(const char* path, char* buf, std::size_t size) = 0;
  virtual CallResult<void> RawSysctl(const int* name, unsigned name_length, void* old,
                                     std::size_t* old_length) = 0;
  virtual CallResult<void> RawFadvise(int fd, off_t offset, off_t len, int advice) = 0;
  virtual CallResult<DIR*> RawOpenDirectory(int fd) = 0;
  virtual CallResult<const dirent*> RawReadDirectory(DIR* dir) = 0;
  // The events that happened on `fd` of those asked for in `events` (or an
  // error or hang-up), waiting as long as it takes.
  virtual CallResult<short> RawPoll(int fd, short events) = 0;

 private:
  // Blocks until `fd` is ready for `events`; false when it cannot be waited
  // for.
  bool WaitFor(int fd, short events);
};

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_SYSTEM_H_
