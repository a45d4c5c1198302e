/*
 * Turns a directory argument into an absolute, lexically cleaned path. A relative argument is
 * joined onto the current directory, which is PWD when the probe confirms PWD names the same file
 * as ".", and otherwise the probe's own system answer.
 */
#include "install/absolute_dir.h"

#include "base/path_clean.h"

std::optional<std::string> FindCurrentDirectory(const char* pwd, const DirectoryProbe& probe) {
  if (pwd != nullptr && pwd[0] == '/') {
    const std::string candidate = pwd;
    const std::optional<bool> same = probe.same_file_as_dot(candidate);
    // When the probe cannot tell, the lookup ends with nothing and does not fall back to the
    // system's answer.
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

// A "/" is added only when `dir` lacks one: "/bin" + "ls" gives "/bin/ls", "/" + "ls" gives "/ls",
// and an empty `dir` gives "/ls".
std::string LinkPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}
