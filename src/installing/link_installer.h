// Installs the program under all nine command names as hard links.
#ifndef SUMBOX_INSTALLING_LINK_INSTALLER_H_
#define SUMBOX_INSTALLING_LINK_INSTALLER_H_

#include <string>
#include <string_view>

#include "status/status.h"
#include "system/executable_path.h"
#include "system/output.h"
#include "system/system.h"

namespace sumbox {

// Creates a hard link to the running executable for each command name in
// `directory` and reports each attempt on standard output, whatever it gave.
// Fails, saying why, when no attempt can be made (no executable path, no
// absolute form of `directory`, not a directory, the running program not to
// be opened), and when a report could not be written.  `query` is how the
// system records the executable's path: where that is /proc, the running
// program is linked through /proc/self/exe or not at all; elsewhere, where
// /proc/self/exe is missing, the path is linked.
Status InstallCommandLinks(System& system, Output& out, std::string_view directory,
                           ExecutablePathQuery query = kNativeExecutablePathQuery);

// `dir` + "/" + `name`, without doubling the "/" of the root directory.
std::string LinkPath(std::string_view dir, std::string_view name);

}  // namespace sumbox

#endif  // SUMBOX_INSTALLING_LINK_INSTALLER_H_
