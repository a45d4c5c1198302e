// The current directory's path, as the system reports it.
#ifndef SUMBOX_SYSTEM_CURRENT_DIRECTORY_H_
#define SUMBOX_SYSTEM_CURRENT_DIRECTORY_H_

#include <optional>
#include <string>

#include "system/system.h"

namespace sumbox {

// The current directory's path as `system`'s getcwd reports it, however long;
// nothing when the system cannot tell.  What System::CurrentDirectory() asks
// by default.
std::optional<std::string> AskCurrentDirectory(System& system);

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_CURRENT_DIRECTORY_H_
