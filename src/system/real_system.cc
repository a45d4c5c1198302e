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

DIR* RealSystem::RawOpenDirectory(int fd) { return ::fdopendir(fd); }

dirent* RealSystem::RawReadDirectory(DIR* dir) { return ::readdir(dir); }

void RealSystem::CloseDirectory(DIR* dir) { ::closedir(dir); }

const char* RealSystem::GetEnv(const char* name) { return std::getenv(name); }

namespace {

void SetSignalAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void RealSystem::IgnoreSignal(int signal) { SetSignalAction(signal, SIG_IGN); }

void RealSystem::EndBySignal(int signal) {
  SetSignalAction(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // blocked, it would stay pending
  (void)raise(signal);
}

int RealSystem::RawOpen(const char* path, int flags) { return ::open(path, flags); }

ssize_t RealSystem::RawRead(int fd, void* buf, std::size_t count) { return ::read(fd, buf, count); }

ssize_t RealSystem::RawWrite(int fd, const void* buf, std::size_t count) {
  return ::write(fd, buf, count);
}

int RealSystem::RawFstat(int fd, struct stat* st) { return ::fstat(fd, st); }

int RealSystem::RawStat(const char* path, struct stat* st) { return ::stat(path, st); }

int RealSystem::RawLstat(const char* path, struct stat* st) { return ::lstat(path, st); }

int RealSystem::RawLinkat(int existing_dir, const char* existing, int new_dir, const char* new_path,
                          int flags) {
  return ::linkat(existing_dir, existing, new_dir, new_path, flags);
}

char* RealSystem::RawGetcwd(char* buf, std::size_t size) { return ::getcwd(buf, size); }

ssize_t RealSystem::RawReadlink(const char* path, char* buf, std::size_t size) {
  return ::readlink(path, buf, size);
}

int RealSystem::RawPoll(pollfd* fds, nfds_t count, int timeout_ms) {
  return ::poll(fds, count, timeout_ms);
}

int RealSystem::RawFadvise(int fd, off_t offset, off_t len, int advice) {
#ifdef POSIX_FADV_NORMAL
  return ::posix_fadvise(fd, offset, len, advice);
#else
  (void)fd, (void)offset, (void)len, (void)advice;
  return 0;
#endif
}

int RealSystem::RawSysctl(const int* name, unsigned name_length, void* old,
                          std::size_t* old_length) {
#if defined(__NetBSD__) || defined(__FreeBSD__)
  return ::sysctl(name, name_length, old, old_length, nullptr, 0);
#else
  (void)name, (void)name_length, (void)old, (void)old_length;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace sumbox
