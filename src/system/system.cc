#include "system/system.h"

#include <cerrno>

namespace sumbox {
namespace {

// Makes `attempt` again while it fails with EINTR, and, when `wait` is given,
// while it fails with EAGAIN and `wait` says the descriptor is ready now.
// `failed` is the attempt's failure value.
template <typename T, typename Attempt, typename Wait>
CallResult<T> Repeat(Attempt attempt, T failed, Wait wait) {
  for (;;) {
    const T result = attempt();
    if (result != failed) return {result, 0};
    const int error = errno;
    if (error == EINTR) continue;
    if ((error == EAGAIN || error == EWOULDBLOCK) && wait()) continue;
    // A failure always carries an error number, even from a call that forgot
    // to set one.
    return {failed, error != 0 ? error : EIO};
  }
}

template <typename T, typename Attempt>
CallResult<T> Repeat(Attempt attempt, T failed) {
  return Repeat(attempt, failed, [] { return false; });
}

// A size from a call that succeeded, which is never negative.
CallResult<std::size_t> Size(CallResult<ssize_t> result) {
  return {result.ok() ? static_cast<std::size_t>(result.value) : 0, result.error};
}

// 0 or the error number, from a call with 0 or -1 and errno.
CallResult<int> Done(CallResult<int> result) { return {0, result.error}; }

template <typename StatCall>
CallResult<struct stat> StatOf(StatCall call) {
  struct stat st {};
  const CallResult<int> result = Repeat([&] { return call(&st); }, -1);
  return {st, result.error};
}

}  // namespace

CallResult<int> System::Open(const char* path, int flags) {
  return Repeat([&] { return RawOpen(path, flags); }, -1);
}

CallResult<std::size_t> System::Read(int fd, void* buf, std::size_t count) {
  return Size(Repeat([&] { return RawRead(fd, buf, count); }, ssize_t{-1},
                     [&] { return WaitFor(fd, POLLIN); }));
}

CallResult<std::size_t> System::Write(int fd, const void* buf, std::size_t count) {
  return Size(Repeat([&] { return RawWrite(fd, buf, count); }, ssize_t{-1},
                     [&] { return WaitFor(fd, POLLOUT); }));
}

CallResult<struct stat> System::Fstat(int fd) {
  return StatOf([&](struct stat* st) { return RawFstat(fd, st); });
}

CallResult<struct stat> System::Stat(const char* path) {
  return StatOf([&](struct stat* st) { return RawStat(path, st); });
}

CallResult<struct stat> System::Lstat(const char* path) {
  return StatOf([&](struct stat* st) { return RawLstat(path, st); });
}

CallResult<int> System::Linkat(int existing_dir, const char* existing, int new_dir,
                               const char* new_path, int flags) {
  return Done(
      Repeat([&] { return RawLinkat(existing_dir, existing, new_dir, new_path, flags); }, -1));
}

CallResult<char*> System::Getcwd(char* buf, std::size_t size) {
  return Repeat([&] { return RawGetcwd(buf, size); }, static_cast<char*>(nullptr));
}

CallResult<std::size_t> System::Readlink(const char* path, char* buf, std::size_t size) {
  return Size(Repeat([&] { return RawReadlink(path, buf, size); }, ssize_t{-1}));
}

CallResult<int> System::Sysctl(const int* name, unsigned name_length, void* old,
                               std::size_t* old_length) {
  return Done(Repeat([&] { return RawSysctl(name, name_length, old, old_length); }, -1));
}

CallResult<int> System::Fadvise(int fd, off_t offset, off_t len, int advice) {
  for (;;) {
    const int error = RawFadvise(fd, offset, len, advice);
    if (error != EINTR) return {0, error};
  }
}

CallResult<DIR*> System::OpenDirectory(int fd) {
  return Repeat([&] { return RawOpenDirectory(fd); }, static_cast<DIR*>(nullptr));
}

CallResult<const dirent*> System::ReadDirectory(DIR* dir) {
  for (;;) {
    errno = 0;  // the C library sets it only for a failure
    const dirent* entry = RawReadDirectory(dir);
    if (entry != nullptr || errno == 0) return {entry, 0};
    if (errno != EINTR) return {nullptr, errno};
  }
}

bool System::WaitFor(int fd, short events) {
  pollfd entry = {fd, events, 0};
  if (Repeat([&] { return RawPoll(&entry, 1, -1); }, -1).value != 1) return false;
  // A reader's error or a bad descriptor would only make the read fail again
  // at once.  A writer's error (the reader gone) is left to the write, which
  // reports it as such.
  return events != POLLIN || (entry.revents & (POLLERR | POLLNVAL)) == 0;
}

}  // namespace sumbox
