/*
 * Asks the system for the current directory in a buffer that doubles on ERANGE until the path
 * fits; any other error gives no answer.
 */
#include "system/current_directory.h"

#include <cerrno>
#include <climits>

namespace sumbox {

std::optional<std::string> AskCurrentDirectory(System& system) {
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    const CallResult<void> asked = system.Getcwd(buf.data(), buf.size());
    if (asked.ok()) {
      buf.resize(std::char_traits<char>::length(buf.data()));
      return buf;
    }
    if (asked.error() != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);  // deeper than PATH_MAX: grow and ask again
  }
}

}  // namespace sumbox
