/*
 * Finds an absolute name for the installer's directory argument. The current directory is taken
 * from PWD only when PWD is absolute, has no dot components and matches "." by device and inode;
 * otherwise the system is asked. The result is then joined with the argument and cleaned
 * lexically.
 */
#include "installing/absolute_directory.h"

#include "text/path_clean.h"

namespace sumbox {
namespace {

// Whether `path` has a "." or ".." component.  Cleaning such a PWD lexically
// could lead elsewhere than the directory it names through symbolic links.
bool HasDotComponent(std::string_view path) {
  std::size_t start = 0;
  // Running to `start == size` checks the part after a trailing "/" too; "/a/../b" splits into "",
  // "a", "..", "b" and gives true.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "." || part == "..") return true;
    start = end + 1;
  }
  return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<std::string> FindCurrentDirectory(System& system) {
  const char* pwd = system.GetEnv("PWD");
  if (pwd != nullptr && pwd[0] == '/' && !HasDotComponent(pwd)) {
    const CallResult<struct stat> dot = system.Stat(".");
    // When "." itself cannot be examined there is nothing to compare against, so nothing is
    // returned.
    if (!dot.ok()) return std::nullopt;
    const CallResult<struct stat> named = system.Stat(pwd);
    // A PWD that cannot be examined or names another file falls through to the system's answer.
    if (named.ok() && SameFile(dot.value(), named.value())) return pwd;
  }
  return system.CurrentDirectory();
}

std::optional<std::string> MakeAbsolute(System& system, std::string_view arg) {
  if (!arg.empty() && arg[0] == '/') return CleanPath(arg);
  std::optional<std::string> cwd = FindCurrentDirectory(system);
  if (!cwd) return std::nullopt;
  *cwd += '/';
  *cwd += arg;
  return CleanPath(*cwd);
}

}  // namespace sumbox
