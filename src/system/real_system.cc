/*
 * Gives each Raw* call one direct C library call and turns its C result into a CallResult: From
 * compares with the call's failure value, Done and StatOf treat nonzero as failure, and LastError
 * reads errno right then. Retrying is left to System's public members.
 */
#include "system/real_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#if defined(__NetBSD__) || defined(__FreeBSD__)
#include <sys/sysctl.h>
#endif

namespace sumbox {

void RealSystem::Close(int fd) { (void)::close(fd); }

void RealSystem::CloseDirectory(DIR* dir) { ::closedir(dir); }

const char* RealSystem::GetEnv(const char* name) { return std::getenv(name); }

namespace {

// The error of a C library call that failed: errno, or EIO for a call that
// failed without saying why, so that a failure never looks like a success.
CallError LastError() { return {errno != 0 ? errno : EIO}; }

// A call's result from its C return value: `failed` means it failed.
template <typename T, typename Value>
CallResult<T> From(Value value, Value failed) {
  // The comparison is made before the cast, so read's ssize_t -1 is caught before it could turn
  // into a huge size_t.
  if (value == failed) return LastError();
  return static_cast<T>(value);
}

CallResult<void> Done(int value) {
  if (value != 0) return LastError();
  return {};
}

CallResult<struct stat> StatOf(int value, const struct stat& st) {
  if (value != 0) return LastError();
  return st;
}

void SetSignalAction(int signal, void (*handler)(int)) {
  // Zeroed first, so sa_flags and every field not set here are 0.
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void RealSystem::IgnoreSignal(int signal) { SetSignalAction(signal, SIG_IGN); }

void RealSystem::EndBySignal(int signal) {
  // The default action comes back first, because a signal ignored or caught at start would not end
  // the process when raised.
  SetSignalAction(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // blocked, it would stay pending
  (void)raise(signal);
}

CallResult<int> RealSystem::RawOpen(const char* path, int flags) {
  return From<int>(::open(path, flags), -1);
}

CallResult<std::size_t> RealSystem::RawRead(int fd, void* buf, std::size_t count) {
  // ssize_t{-1} gives the failure value read's own type, so both arguments deduce the same Value.
  return From<std::size_t>(::read(fd, buf, count), ssize_t{-1});
}

CallResult<std::size_t> RealSystem::RawWrite(int fd, const void* buf, std::size_t count) {
  return From<std::size_t>(::write(fd, buf, count), ssize_t{-1});
}

CallResult<struct stat> RealSystem::RawFstat(int fd) {
  struct stat st {};
  return StatOf(::fstat(fd, &st), st);
}

CallResult<struct stat> RealSystem::RawStat(const char* path) {
  struct stat st {};
  return StatOf(::stat(path, &st), st);
}

CallResult<struct stat> RealSystem::RawLstat(const char* path) {
  struct stat st {};
  return StatOf(::lstat(path, &st), st);
}

CallResult<void> RealSystem::RawLinkat(int existing_dir, const char* existing, int new_dir,
                                       const char* new_path, int flags) {
  return Done(::linkat(existing_dir, existing, new_dir, new_path, flags));
}

CallResult<void> RealSystem::RawGetcwd(char* buf, std::size_t size) {
  // getcwd fails with null rather than -1, so it is checked here; a buffer too small gives ERANGE
  // to the caller.
  if (::getcwd(buf, size) == nullptr) return LastError();
  return {};
}

CallResult<std::size_t> RealSystem::RawReadlink(const char* path, char* buf, std::size_t size) {
  return From<std::size_t>(::readlink(path, buf, size), ssize_t{-1});
}

CallResult<short> RealSystem::RawPoll(int fd, short events) {
  pollfd entry = {fd, events, 0};
  // A timeout of -1 waits with no limit; only a negative result is a failure.
  if (::poll(&entry, 1, -1) < 0) return LastError();
  return entry.revents;
}

CallResult<void> RealSystem::RawFadvise(int fd, off_t offset, off_t len, int advice) {
#ifdef POSIX_FADV_NORMAL
  // posix_fadvise gives its error number instead of setting errno.
  if (const int error = ::posix_fadvise(fd, offset, len, advice); error != 0) {
    return CallError{error};
  }
#else
  (void)fd, (void)offset, (void)len, (void)advice;
#endif
  // Without POSIX_FADV_NORMAL the advice is dropped and success reported, as System::Fadvise
  // promises.
  return {};
}

CallResult<DIR*> RealSystem::RawOpenDirectory(int fd) {
  return From<DIR*>(::fdopendir(fd), static_cast<DIR*>(nullptr));
}

CallResult<const dirent*> RealSystem::RawReadDirectory(DIR* dir) {
  errno = 0;  // readdir gives null both at the end and on failure; only a failure sets errno
  const dirent* entry = ::readdir(dir);
  if (entry == nullptr && errno != 0) return CallError{errno};
  return entry;
}

CallResult<void> RealSystem::RawSysctl(const int* name, unsigned name_length, void* old,
                                       std::size_t* old_length) {
#if defined(__NetBSD__) || defined(__FreeBSD__)
  // A null new value of length 0: the query only reads.
  return Done(::sysctl(name, name_length, old, old_length, nullptr, 0));
#else
  (void)name, (void)name_length, (void)old, (void)old_length;
  // ENOSYS makes AskSysctl's first call fail, so it gives an empty path.
  return CallError{ENOSYS};
#endif
}

}  // namespace sumbox
