#include "system/current_directory.h"

#include <cerrno>
#include <climits>

namespace sumbox {

std::optional<std::string> CurrentDirectory(System& system) {
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    const int error = system.Getcwd(buf.data(), buf.size());
    if (error == 0) {
      buf.resize(std::char_traits<char>::length(buf.data()));
      return buf;
    }
    if (error != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);  // deeper than PATH_MAX: grow and ask again
  }
}

}  // namespace sumbox
