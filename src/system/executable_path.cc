#include "system/executable_path.h"

#include <cerrno>
#include <climits>
#include <string_view>

#if defined(__NetBSD__) || defined(__FreeBSD__)
#include <sys/sysctl.h>
#endif

namespace sumbox {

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
  if (system.Lstat(path.c_str(), &st) != ENOENT) return path;
  path.resize(path.size() - kMarker.size());
  return path;
}

}  // namespace
#endif

std::string ExecutablePath(System& system) {
#if defined(__linux__)
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    const CallResult<ssize_t> read = system.Readlink("/proc/self/exe", buf.data(), buf.size());
    if (!read.ok()) return {};
    const auto length = static_cast<std::size_t>(read.value);
    if (length < buf.size()) {
      buf.resize(length);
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

}  // namespace sumbox
