// The maker's contact banner.
#ifndef SUMBOX_BANNER_MAKER_BANNER_H_
#define SUMBOX_BANNER_MAKER_BANNER_H_

#include "status/status.h"
#include "system/output.h"

namespace sumbox {

// Prints the five banner lines to standard output.  Fails when a line could
// not be written.
Status PrintMakerBanner(Output& out);

}  // namespace sumbox

#endif  // SUMBOX_BANNER_MAKER_BANNER_H_
