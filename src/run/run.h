// The top floor: one run, from the argument vector to how it ends.
#ifndef SUMBOX_RUN_RUN_H_
#define SUMBOX_RUN_RUN_H_

#include "command_line/options.h"
#include "status/status.h"
#include "system/output.h"
#include "system/system.h"

namespace sumbox {

// Runs the banner, the installer, or a digest of files or standard input,
// as the accepted `options` say.
Status RunMode(System& system, Output& out, ParsedOptions options);

// The whole run over the process's arguments: options, then one mode.  A
// help request or a rejected option is reported on standard error and ends
// the run with status 0 or 2; a failure of the mode is reported there too.
// Memory running out anywhere (status/status.h says how it shows) is
// reported as "out of memory" and ends the run with status 1.
// Everything it prints goes through `out`.
RunEnding Run(System& system, Output& out, int argc, const char* const* argv);

}  // namespace sumbox

#endif  // SUMBOX_RUN_RUN_H_
