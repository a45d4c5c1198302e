// Which command a digesting run takes: from the program name, or else from
// the first operand.  Pure.
#ifndef SUMBOX_COMMANDS_COMMAND_CHOICE_H_
#define SUMBOX_COMMANDS_COMMAND_CHOICE_H_

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"

namespace sumbox {

struct CommandChoice {
  const Command* command = nullptr;  // null: neither names a command
  bool took_first_operand = false;   // the first operand named it, and is no pattern
};

CommandChoice ChooseCommand(std::string_view program_name,
                            const std::vector<std::string>& operands);

}  // namespace sumbox

#endif  // SUMBOX_COMMANDS_COMMAND_CHOICE_H_
