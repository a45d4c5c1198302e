// Installs the program under all nine command names as hard links.
#ifndef SUMBOX_INSTALL_LINK_INSTALLER_H_
#define SUMBOX_INSTALL_LINK_INSTALLER_H_

#include <string_view>

#include "base/output.h"
#include "base/system.h"

// Creates a hard link to the running executable for each command name in
// `directory` and reports each attempt on standard output, whatever it gave.
// When no attempt can be made (no executable path, no absolute form of
// `directory`, not a directory), says why through `out`, which fails the run.
// False when the run had to stop.
bool InstallCommandLinks(sys::System& system, output::Output& out, std::string_view directory);

#endif  // SUMBOX_INSTALL_LINK_INSTALLER_H_
