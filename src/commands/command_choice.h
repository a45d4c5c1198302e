// Which command a digesting run takes: the one the program's name names, or
// else the one its first operand names.
#ifndef SUMBOX_COMMANDS_COMMAND_CHOICE_H_
#define SUMBOX_COMMANDS_COMMAND_CHOICE_H_

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "system/system.h"

namespace sumbox {

// The base name of `executable_path` without its extension: trailing "/"
// ignored, last component taken ("." for an empty path, "/" for one made
// only of "/"), then cut at its last ".".  So "/opt/sha1sum.exe" gives
// "sha1sum", "/x/a.b.c" gives "a.b" and "/x/.md5sum" gives "".
std::string ProgramNameFromPath(std::string_view executable_path);

// The program name of the running executable, from the system's record of
// the path it was started through.  Only when the system cannot tell (no
// /proc, a path longer than it reports) does `invoked_as`, the first element
// of the argument vector, stand in for that path.
std::string ReadProgramName(System& system, std::string_view invoked_as);

struct CommandChoice {
  const Command* command = nullptr;  // null: neither names a command
  bool took_first_operand = false;   // the first operand named it, so it is no operand
};
CommandChoice ChooseCommand(std::string_view program_name,
                            const std::vector<std::string>& operands);

}  // namespace sumbox

#endif  // SUMBOX_COMMANDS_COMMAND_CHOICE_H_
