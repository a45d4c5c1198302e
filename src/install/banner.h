// The maker's contact banner.
#ifndef SUMBOX_INSTALL_BANNER_H_
#define SUMBOX_INSTALL_BANNER_H_

#include "base/output.h"

// Prints the five banner lines to standard output.  False when a line could
// not be written.
bool PrintMakerBanner(output::Output& out);

#endif  // SUMBOX_INSTALL_BANNER_H_
