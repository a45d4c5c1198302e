#include "base/system_queries.h"

#include <fcntl.h>

#include <climits>

#if defined(__NetBSD__) || defined(__FreeBSD__)
#include <sys/sysctl.h>
#endif

namespace sys {
namespace {

// Waits for `events` on `fd`; the events that ended the wait, or 0 when the
// wait itself failed.
short WaitFor(System& system, int fd, short events) {
  pollfd entry = {fd, events, 0};
  if (system.Poll(&entry, 1, -1) != 1) return 0;
  return entry.revents;
}

}  // namespace

bool WaitUntilWritable(System& system, int fd) {
  // An error here (the reader gone) is left to the write that follows, which
  // reports it as such.
  return WaitFor(system, fd, POLLOUT) != 0;
}

bool WaitUntilReadable(System& system, int fd) {
  // The end of a pipe is POLLHUP, and the next read tells it; an error or a
  // bad descriptor would only make the read fail again at once.
  const short events = WaitFor(system, fd, POLLIN);
  return events != 0 && (events & (POLLERR | POLLNVAL)) == 0;
}

std::optional<std::string> CurrentDirectory(System& system) {
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    if (system.Getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::char_traits<char>::length(buf.data()));
      return buf;
    }
    if (errno != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);  // deeper than PATH_MAX: grow and ask again
  }
}

#if defined(__linux__)
namespace {

// Linux records the path of an executable that was removed or replaced after
// it started as "<path> (deleted)".  The name under which the program started
// is still what chooses its command, so the marker goes, unless an entry of
// that very name exists (then the path may really end so).
std::string WithoutDeletedMarker(System& system, std::string path) {
  constexpr std::string_view kMarker = " (deleted)";
  if (path.size() <= kMarker.size() || !std::string_view(path).ends_with(kMarker)) return path;
  struct stat st {};
  if (system.Lstat(path.c_str(), &st) == 0 || errno != ENOENT) return path;
  path.resize(path.size() - kMarker.size());
  return path;
}

}  // namespace
#endif

std::string ExecutablePath(System& system) {
#if defined(__linux__)
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = system.Readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      return WithoutDeletedMarker(system, std::move(buf));
    }
    buf.resize(buf.size() * 2);  // possibly cut short: the same query, larger
  }
#elif defined(__NetBSD__) || defined(__FreeBSD__)
#if defined(__NetBSD__)
  const int mib[4] = {CTL_KERN, KERN_PROC_ARGS, -1, KERN_PROC_PATHNAME};
#else
  const int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
#endif
  std::size_t len = 0;
  if (system.Sysctl(mib, 4, nullptr, &len) != 0 || len == 0) return {};
  std::string buf(len, '\0');
  if (system.Sysctl(mib, 4, buf.data(), &len) != 0 || len == 0) return {};
  buf.resize(len - 1);  // the length counts the terminating NUL
  return buf;
#else
  (void)system;
  return {};
#endif
}

int ListDirectory(System& system, const char* path,
                  const std::function<bool(std::string_view name)>& each) {
  const int fd = system.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = system.OpenDirectory(fd);
  if (dir == nullptr) {
    const int error = errno;
    system.Close(fd);
    return error;
  }
  for (;;) {
    const dirent* entry = system.ReadDirectory(dir);
    if (entry == nullptr) break;  // the end, or a failure part-way
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    if (!each(name)) break;
  }
  system.CloseDirectory(dir);
  return 0;
}

bool IsResourceExhaustion(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM;
}

}  // namespace sys
