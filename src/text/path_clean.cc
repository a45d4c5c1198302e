#include "text/path_clean.h"

namespace sumbox {

std::string CleanPath(std::string_view path) {
  const bool rooted = !path.empty() && path[0] == '/';
  std::string out = rooted ? "/" : "";
  // Cleaning never lengthens a path, so one allocation holds the result.
  out.reserve(path.size());
  // Where ".." may no longer remove anything: just after the root, or after
  // a leading run of ".." components.
  std::size_t floor = out.size();

  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      ++i;
      continue;
    }
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    i = end;

    if (part == ".") continue;
    if (part == "..") {
      if (out.size() > floor) {
        // Drop the last component and the "/" before it.
        std::size_t cut = out.rfind('/');
        cut = (cut == std::string::npos || cut < floor) ? floor : cut;
        out.resize(cut);
      } else if (!rooted) {
        if (!out.empty()) out += '/';
        out += "..";
        floor = out.size();
      }
      continue;
    }
    if (out.size() > (rooted ? 1u : 0u)) out += '/';
    out += part;
  }
  if (out.empty()) return ".";
  return out;
}

}  // namespace sumbox
