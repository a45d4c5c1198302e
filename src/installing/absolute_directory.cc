#include "installing/absolute_directory.h"

#include "text/path_clean.h"

namespace sumbox {

namespace {

// Whether `path` has a "." or ".." component.  Cleaning such a PWD lexically
// could lead elsewhere than the directory it names through symbolic links.
bool HasDotComponent(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "." || part == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::optional<std::string> FindCurrentDirectory(const char* pwd, const DirectoryProbe& probe) {
  if (pwd != nullptr && pwd[0] == '/' && !HasDotComponent(pwd)) {
    const std::string candidate = pwd;
    const std::optional<bool> same = probe.same_file_as_dot(candidate);
    if (!same) return std::nullopt;
    if (*same) return candidate;
  }
  return probe.system_current_directory();
}

std::optional<std::string> MakeAbsolute(std::string_view arg, const char* pwd,
                                        const DirectoryProbe& probe) {
  if (!arg.empty() && arg[0] == '/') return CleanPath(arg);
  std::optional<std::string> cwd = FindCurrentDirectory(pwd, probe);
  if (!cwd) return std::nullopt;
  *cwd += '/';
  *cwd += arg;
  return CleanPath(*cwd);
}

}  // namespace sumbox
