#include "system/executable_path.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#if defined(__NetBSD__) || defined(__FreeBSD__)
#include <sys/sysctl.h>
#endif

namespace sumbox {
namespace {

// The sysctl names of the BSDs' queries, written here so that both are built
// and tested on every system; checked against the system's own header where
// there is one.
constexpr int kCtlKern = 1;
constexpr int kNetBsdProcArgs = 48;
constexpr int kNetBsdProcPathname = 5;
constexpr int kFreeBsdProc = 14;
constexpr int kFreeBsdProcPathname = 12;
#if defined(__NetBSD__)
static_assert(kCtlKern == CTL_KERN && kNetBsdProcArgs == KERN_PROC_ARGS &&
              kNetBsdProcPathname == KERN_PROC_PATHNAME);
#elif defined(__FreeBSD__)
static_assert(kCtlKern == CTL_KERN && kFreeBsdProc == KERN_PROC &&
              kFreeBsdProcPathname == KERN_PROC_PATHNAME);
#endif

// Linux records the path of an executable that was removed or replaced after
// it started as "<path> (deleted)".  The name under which the program started
// is still what chooses its command, so the marker goes, unless an entry of
// that very name exists (then the path may really end so).
std::string WithoutDeletedMarker(System& system, std::string path) {
  constexpr std::string_view kMarker = " (deleted)";
  if (path.size() <= kMarker.size() || !std::string_view(path).ends_with(kMarker)) return path;
  if (system.Lstat(path.c_str()).error() != ENOENT) return path;
  path.resize(path.size() - kMarker.size());
  return path;
}

std::string ReadProcSelfExe(System& system) {
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    const CallResult<std::size_t> read = system.Readlink(kProcSelfExe, buf.data(), buf.size());
    if (!read.ok()) return {};
    const std::size_t length = read.value();
    if (length < buf.size()) {
      buf.resize(length);
      return WithoutDeletedMarker(system, std::move(buf));
    }
    buf.resize(buf.size() * 2);  // possibly cut short: the same query, larger
  }
}

// The two-call protocol: first the length, which counts a terminating NUL,
// then the path and its NUL into a buffer of that length.  A call that fails
// (the path may have grown in between), a length that leaves no path, or an
// answer that is not one NUL-terminated path is a failed query: an empty
// path, never a cut or garbled one.
std::string AskSysctl(System& system, const int (&name)[4]) {
  constexpr unsigned kNameLength = 4;
  std::size_t length = 0;
  if (!system.Sysctl(name, kNameLength, nullptr, &length).ok() || length < 2) return {};
  std::string buf(length, '\0');
  std::size_t answered = length;
  if (!system.Sysctl(name, kNameLength, buf.data(), &answered).ok()) return {};
  if (answered < 2 || answered > length || buf[answered - 1] != '\0') return {};
  buf.resize(answered - 1);
  if (buf.find('\0') != std::string::npos) return {};
  return buf;
}

}  // namespace

std::string QueryExecutablePath(System& system, ExecutablePathQuery query) {
  switch (query) {
    case ExecutablePathQuery::kProcSelfExe:
      return ReadProcSelfExe(system);
    case ExecutablePathQuery::kNetBsdSysctl:
      return AskSysctl(system, {kCtlKern, kNetBsdProcArgs, -1, kNetBsdProcPathname});
    case ExecutablePathQuery::kFreeBsdSysctl:
      return AskSysctl(system, {kCtlKern, kFreeBsdProc, kFreeBsdProcPathname, -1});
    case ExecutablePathQuery::kNone:
      break;
  }
  return {};
}

}  // namespace sumbox
