// The maker's contact banner.
#ifndef SUMBOX_INSTALLING_MAKER_BANNER_H_
#define SUMBOX_INSTALLING_MAKER_BANNER_H_

#include "system/output.h"
#include "system/status.h"

namespace sumbox {

// Prints the five banner lines to standard output.  Fails when a line could
// not be written.
Status PrintMakerBanner(Output& out);

}  // namespace sumbox

#endif  // SUMBOX_INSTALLING_MAKER_BANNER_H_
