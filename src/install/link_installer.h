// Installs the program under all nine command names as hard links.
#ifndef SUMBOX_INSTALL_LINK_INSTALLER_H_
#define SUMBOX_INSTALL_LINK_INSTALLER_H_

#include <string_view>

#include "base/output.h"
#include "base/system.h"

// Creates a hard link to the running executable for each command name in
// `directory` and reports each attempt on standard output.  False when a
// report could not be written.
bool InstallCommandLinks(sys::System& system, output::Output& out, std::string_view directory);

#endif  // SUMBOX_INSTALL_LINK_INSTALLER_H_
