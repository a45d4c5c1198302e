// The path through which the running executable was started.
#ifndef SUMBOX_SYSTEM_EXECUTABLE_PATH_H_
#define SUMBOX_SYSTEM_EXECUTABLE_PATH_H_

#include <string>

#include "system/system.h"

namespace sumbox {

// The running executable's path as the system records it, asked once with no
// fallback.  Empty when the system cannot tell.  On Linux the " (deleted)"
// that marks an executable removed or replaced since it started is dropped,
// unless an entry named with it exists.
std::string ExecutablePath(System& system);

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_EXECUTABLE_PATH_H_
