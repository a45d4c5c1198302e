#include "core/sys.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#if defined(__NetBSD__) || defined(__FreeBSD__)
#include <sys/sysctl.h>
#endif

namespace sys {
namespace {

int RealOpen(const char* path, int flags) { return ::open(path, flags); }

int RealFadvise(int fd, off_t offset, off_t len, int advice) {
#ifdef POSIX_FADV_NORMAL
  return ::posix_fadvise(fd, offset, len, advice);
#else
  (void)fd, (void)offset, (void)len, (void)advice;
  return 0;
#endif
}

const RawCalls kRealCalls = {
    RealOpen, ::read, ::write,  ::close,    ::fstat,     ::stat,
    ::lstat,  ::link, ::getcwd, ::readlink, RealFadvise,
};

RawCalls g_calls = kRealCalls;

template <typename Call>
auto RepeatOnEintr(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

RawCalls& Raw() { return g_calls; }
const RawCalls& RealCalls() { return kRealCalls; }

int Open(const char* path, int flags) {
  return RepeatOnEintr([&] { return g_calls.open(path, flags); });
}
ssize_t Read(int fd, void* buf, size_t count) {
  return RepeatOnEintr([&] { return g_calls.read(fd, buf, count); });
}
ssize_t Write(int fd, const void* buf, size_t count) {
  return RepeatOnEintr([&] { return g_calls.write(fd, buf, count); });
}
int Close(int fd) { return g_calls.close(fd); }
int Fstat(int fd, struct stat* st) {
  return RepeatOnEintr([&] { return g_calls.fstat(fd, st); });
}
int Stat(const char* path, struct stat* st) {
  return RepeatOnEintr([&] { return g_calls.stat(path, st); });
}
int Lstat(const char* path, struct stat* st) {
  return RepeatOnEintr([&] { return g_calls.lstat(path, st); });
}
int Link(const char* existing, const char* new_path) {
  return RepeatOnEintr([&] { return g_calls.link(existing, new_path); });
}

namespace {

// Waits for `events` on `fd`; the events that ended the wait, or 0 when the
// wait itself failed.
short WaitFor(int fd, short events) {
  pollfd entry = {fd, events, 0};
  if (RepeatOnEintr([&] { return ::poll(&entry, 1, -1); }) != 1) return 0;
  return entry.revents;
}

}  // namespace

bool WaitUntilWritable(int fd) {
  // An error here (the reader gone) is left to the write that follows, which
  // reports it as such.
  return WaitFor(fd, POLLOUT) != 0;
}

bool WaitUntilReadable(int fd) {
  // The end of a pipe is POLLHUP, and the next read tells it; an error or a
  // bad descriptor would only make the read fail again at once.
  const short events = WaitFor(fd, POLLIN);
  return events != 0 && (events & (POLLERR | POLLNVAL)) == 0;
}

int Fadvise(int fd, off_t offset, off_t len, int advice) {
  for (;;) {
    const int result = g_calls.fadvise(fd, offset, len, advice);  // errno is left alone
    if (result != EINTR) return result;
  }
}

bool GetCurrentDirectory(std::string* dir) {
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    if (g_calls.getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::char_traits<char>::length(buf.data()));
      *dir = std::move(buf);
      return true;
    }
    if (errno == EINTR) continue;
    if (errno != ERANGE) return false;
    buf.resize(buf.size() * 2);  // deeper than PATH_MAX: grow and ask again
  }
}

#if defined(__linux__)
namespace {

// Linux records the path of an executable that was removed or replaced after
// it started as "<path> (deleted)".  The name under which the program started
// is still what chooses its command, so the marker goes, unless an entry of
// that very name exists (then the path may really end so).
std::string WithoutDeletedMarker(std::string path) {
  constexpr std::string_view kMarker = " (deleted)";
  if (path.size() <= kMarker.size() || !std::string_view(path).ends_with(kMarker)) return path;
  struct stat st {};
  if (Lstat(path.c_str(), &st) == 0 || errno != ENOENT) return path;
  path.resize(path.size() - kMarker.size());
  return path;
}

}  // namespace
#endif

std::string ExecutablePath() {
#if defined(__linux__)
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    ssize_t n = g_calls.readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return WithoutDeletedMarker(std::move(buf));
    }
    buf.resize(buf.size() * 2);  // possibly cut short: the same query, larger
  }
#elif defined(__NetBSD__) || defined(__FreeBSD__)
#if defined(__NetBSD__)
  int mib[4] = {CTL_KERN, KERN_PROC_ARGS, -1, KERN_PROC_PATHNAME};
#else
  int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
#endif
  size_t len = 0;
  if (sysctl(mib, 4, nullptr, &len, nullptr, 0) != 0 || len == 0) return {};
  std::string buf(len, '\0');
  if (sysctl(mib, 4, buf.data(), &len, nullptr, 0) != 0 || len == 0) return {};
  buf.resize(len - 1);  // the length counts the terminating NUL
  return buf;
#else
  return {};
#endif
}

bool ListDirectory(const std::string& path, std::vector<std::string>* names) {
  int fd = Open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    Close(fd);
    return false;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;  // the end, or a failure part-way: keep what we have
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    names->emplace_back(name);
  }
  ::closedir(dir);
  return true;
}

}  // namespace sys
