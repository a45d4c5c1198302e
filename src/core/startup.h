// Start-up: option parsing over the process's argument vector.
#ifndef SUMBOX_CORE_STARTUP_H_
#define SUMBOX_CORE_STARTUP_H_

#include "core/options.h"

// Parses the options of `argv`.  An empty argument vector (argc == 0) is
// taken as a program path with no arguments, shown as "" in the usage header.
ParsedOptions ParseArguments(int argc, const char* const* argv);

#endif  // SUMBOX_CORE_STARTUP_H_
