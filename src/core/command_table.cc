#include "core/command_table.h"

std::optional<std::size_t> FindCommand(std::string_view name) {
  for (std::size_t i = 0; i < CommandNames.size(); ++i) {
    if (CommandNames[i] == name) return i;
  }
  return std::nullopt;
}
