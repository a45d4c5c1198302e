#include "install/link_installer.h"

// Placeholder.
void InstallShortcut(std::string_view) {}
