// Start-up: option parsing over the process's argument vector.
#ifndef SUMBOX_CORE_STARTUP_H_
#define SUMBOX_CORE_STARTUP_H_

#include "core/options.h"

// Parses the options of `argv`.  A help request or a rejected option is
// reported on standard error and ends the process (status 0 or 2) here.  An
// empty argument vector (argc == 0) is taken as a program path with no
// arguments, shown as "" in the usage header.
ParsedOptions StartUp(int argc, char** argv);

#endif  // SUMBOX_CORE_STARTUP_H_
