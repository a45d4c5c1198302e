#include "installing/absolute_directory.h"

#include <cerrno>
#include <climits>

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

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<std::string> SystemCurrentDirectory(System& system) {
  std::string buf(PATH_MAX, '\0');
  for (;;) {
    const CallResult<char*> asked = system.Getcwd(buf.data(), buf.size());
    if (asked.ok()) {
      buf.resize(std::char_traits<char>::length(buf.data()));
      return buf;
    }
    if (asked.error != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);  // deeper than PATH_MAX: grow and ask again
  }
}

std::optional<std::string> FindCurrentDirectory(System& system) {
  const char* pwd = system.GetEnv("PWD");
  if (pwd != nullptr && pwd[0] == '/' && !HasDotComponent(pwd)) {
    const CallResult<struct stat> dot = system.Stat(".");
    if (!dot.ok()) return std::nullopt;
    const CallResult<struct stat> named = system.Stat(pwd);
    if (named.ok() && SameFile(dot.value, named.value)) return pwd;
  }
  return SystemCurrentDirectory(system);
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
