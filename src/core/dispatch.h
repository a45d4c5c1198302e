// Chooses and runs the one mode of a run.
#ifndef SUMBOX_CORE_DISPATCH_H_
#define SUMBOX_CORE_DISPATCH_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/output.h"
#include "base/run_ending.h"
#include "base/system.h"
#include "core/command_table.h"
#include "core/options.h"

struct CommandChoice {
  const Command* command = nullptr;  // null: neither names a command
  bool took_first_operand = false;   // the first operand named it, and is no pattern
};

// The command for digesting: from the program name, or else from the first
// operand.
CommandChoice ChooseCommand(std::string_view program_name,
                            const std::vector<std::string>& operands);

// Runs the banner, the installer, or a digest of files or standard input,
// as the accepted `options` say.
sys::RunEnding RunMode(sys::System& system, output::Output& out, ParsedOptions options);

// The whole run over the process's arguments: options, then one mode.  A
// help request or a rejected option is reported on standard error and ends
// the run with status 0 or 2.
sys::RunEnding Run(sys::System& system, int argc, const char* const* argv);

#endif  // SUMBOX_CORE_DISPATCH_H_
