/*
 * Searches kCommands in table order; the first exact name match wins.
 */
#include "commands/command_table.h"

namespace sumbox {

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace sumbox
