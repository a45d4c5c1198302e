// Making the installer's directory argument absolute.
#ifndef SUMBOX_INSTALLING_ABSOLUTE_DIRECTORY_H_
#define SUMBOX_INSTALLING_ABSOLUTE_DIRECTORY_H_

#include <optional>
#include <string>
#include <string_view>

#include "system/system.h"

namespace sumbox {

// The name of the current directory: the PWD variable when it begins with
// "/", has no "." or ".." component and names the same file (device and
// inode) as "."; otherwise the system's answer.  Nothing when PWD begins
// with "/" but "." cannot be examined, or when the system cannot tell.  PWD
// is preferred so that a directory entered through a symbolic link keeps the
// name it was entered by.
std::optional<std::string> FindCurrentDirectory(System& system);

// `arg` cleaned lexically when it begins with "/"; otherwise the current
// directory + "/" + `arg`, cleaned.  The current directory is only looked up
// for a relative `arg`.  Nothing when it cannot be found.
std::optional<std::string> MakeAbsolute(System& system, std::string_view arg);

}  // namespace sumbox

#endif  // SUMBOX_INSTALLING_ABSOLUTE_DIRECTORY_H_
