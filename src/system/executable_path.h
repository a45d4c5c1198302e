// The path through which the running executable was started.
#ifndef SUMBOX_SYSTEM_EXECUTABLE_PATH_H_
#define SUMBOX_SYSTEM_EXECUTABLE_PATH_H_

#include <string>

#include "system/system.h"

namespace sumbox {

// The ways systems record the running executable's path.
enum class ExecutablePathQuery {
  kProcSelfExe,    // Linux: the link /proc/self/exe
  kNetBsdSysctl,   // NetBSD: sysctl CTL_KERN, KERN_PROC_ARGS, -1, KERN_PROC_PATHNAME
  kFreeBsdSysctl,  // FreeBSD: sysctl CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1
  kNone,           // no record to be had
};

// The link through which Linux gives the running executable, and so its path.
inline constexpr const char kProcSelfExe[] = "/proc/self/exe";

// The query of the system this program is built for.
inline constexpr ExecutablePathQuery kNativeExecutablePathQuery =
#if defined(__linux__)
    ExecutablePathQuery::kProcSelfExe;
#elif defined(__NetBSD__)
    ExecutablePathQuery::kNetBsdSysctl;
#elif defined(__FreeBSD__)
    ExecutablePathQuery::kFreeBsdSysctl;
#else
    ExecutablePathQuery::kNone;
#endif

// The running executable's path as the system records it, asked once with no
// fallback.  Empty when the system cannot tell, or tells something that is
// not a whole path.  Every query is built on every system, so each is tested
// wherever the tests run; only the system's own call differs.  On Linux the
// " (deleted)" that marks an executable removed or replaced since it started
// is dropped, unless an entry named with it exists.
// What System::ExecutablePath() asks by default.
std::string QueryExecutablePath(System& system,
                                ExecutablePathQuery query = kNativeExecutablePathQuery);

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_EXECUTABLE_PATH_H_
