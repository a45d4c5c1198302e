// Chooses and runs the one mode of a run.
#ifndef SUMBOX_CORE_DISPATCH_H_
#define SUMBOX_CORE_DISPATCH_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/options.h"

// The command position for digesting: from the program name, or else from
// the first operand, which is then removed from `operands`.  Nothing when
// neither is a command name.  Pure.
std::optional<std::size_t> ChooseCommand(std::string_view program_name,
                                         std::vector<std::string>* operands);

// Runs the banner, the installer, or a digest of files or standard input.
void Dispatch(ParsedOptions& options);

#endif  // SUMBOX_CORE_DISPATCH_H_
