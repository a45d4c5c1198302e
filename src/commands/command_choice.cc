/*
 * Turns an executable path into a program name and picks a command from that name, or else from
 * the first operand. The path comes from the system's record, or from argv[0] when the system has
 * none.
 */
#include "commands/command_choice.h"

namespace sumbox {

std::string ProgramNameFromPath(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::string_view base;
  if (path.empty()) {
    base = ".";
  } else if (path == "/") {
    base = "/";
  } else {
    std::size_t slash = path.rfind('/');
    base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  }
  // The extension is cut at the last "." of the base name; "/" itself has
  // none to cut.
  std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  return std::string(base);
}

std::string ReadProgramName(System& system, std::string_view invoked_as) {
  const std::string path = system.ExecutablePath();
  return ProgramNameFromPath(path.empty() ? invoked_as : std::string_view(path));
}

CommandChoice ChooseCommand(std::string_view program_name,
                            const std::vector<std::string>& operands) {
  // The program name wins even when the first operand also names a command; that operand then
  // stays an operand.
  if (const Command* command = FindCommand(program_name)) return {command, false};
  if (operands.empty()) return {};
  if (const Command* command = FindCommand(operands.front())) return {command, true};
  return {};
}

}  // namespace sumbox
