// The current directory as the system reports it.
#ifndef SUMBOX_SYSTEM_CURRENT_DIRECTORY_H_
#define SUMBOX_SYSTEM_CURRENT_DIRECTORY_H_

#include <optional>
#include <string>

#include "system/system.h"

namespace sumbox {

// The current directory's path, however long; nothing when the system cannot
// tell.
std::optional<std::string> CurrentDirectory(System& system);

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_CURRENT_DIRECTORY_H_
