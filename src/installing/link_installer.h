// Installs the program under all nine command names as hard links.
#ifndef SUMBOX_INSTALLING_LINK_INSTALLER_H_
#define SUMBOX_INSTALLING_LINK_INSTALLER_H_

#include <string>
#include <string_view>

#include "status/status.h"
#include "system/output.h"
#include "system/system.h"

namespace sumbox {

// Creates a hard link to the running executable for each command name in
// `directory` and reports each attempt on standard output, whatever it gave.
// Fails, saying why, when no attempt can be made (no executable path, no
// absolute form of `directory`, not a directory), and when a report could
// not be written.
Status InstallCommandLinks(System& system, Output& out, std::string_view directory);

// `dir` + "/" + `name`, without doubling the "/" of the root directory.
std::string LinkPath(std::string_view dir, std::string_view name);

}  // namespace sumbox

#endif  // SUMBOX_INSTALLING_LINK_INSTALLER_H_
