#include "commands/command_table.h"

namespace sumbox {

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

CommandChoice ChooseCommand(std::string_view program_name,
                            const std::vector<std::string>& operands) {
  if (const Command* command = FindCommand(program_name)) return {command, false};
  if (operands.empty()) return {};
  if (const Command* command = FindCommand(operands.front())) return {command, true};
  return {};
}

}  // namespace sumbox
