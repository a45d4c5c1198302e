// Installs the program under all nine command names as hard links.
#ifndef SUMBOX_INSTALL_LINK_INSTALLER_H_
#define SUMBOX_INSTALL_LINK_INSTALLER_H_

#include <string_view>

// Creates a hard link to the running executable for each command name in
// `directory` and reports each attempt on standard output.
void InstallShortcut(std::string_view directory);

#endif  // SUMBOX_INSTALL_LINK_INSTALLER_H_
