/*
 * Looks commands up by linear scan, by name or by algorithm. CommandFor relies on every Algorithm
 * having an entry in the table.
 */
#include "core/command_table.h"

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

const Command& CommandFor(Algorithm algorithm) {
  for (const Command& command : kCommands) {
    if (command.algorithm == algorithm) return command;
  }
  __builtin_unreachable();  // the table holds every Algorithm
}
