/*
 * Hard-links the running executable into a directory under each command name and prints one report
 * line per attempt. The directory is made absolute through a probe built on real stat and
 * current-directory calls. It must exist as a directory before any link is tried.
 */
#include "install/link_installer.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/command_table.h"
#include "core/output.h"
#include "core/sys.h"
#include "install/absolute_dir.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

DirectoryProbe SystemProbe() {
  DirectoryProbe probe;
  // Nothing only when "." cannot be examined; a PWD that cannot be examined counts as a different
  // file, so the system's answer is used.
  probe.same_file_as_dot = [](const std::string& pwd) -> std::optional<bool> {
    struct stat dot {};
    if (sys::Stat(".", &dot) != 0) return std::nullopt;
    struct stat named {};
    return sys::Stat(pwd.c_str(), &named) == 0 && SameFile(dot, named);
  };
  probe.system_current_directory = []() -> std::optional<std::string> {
    std::string dir;
    if (!sys::GetCurrentDirectory(&dir)) return std::nullopt;
    return dir;
  };
  return probe;
}

// One report line: "为 <link>\t<<===>>\t<executable> " and what happened.
std::string LinkMessage(const std::string& link, const std::string& executable, bool created) {
  std::string message = "为 ";
  message += link;
  message += "\t<<===>>\t";
  message += executable;
  message += created ? " 创建了硬链接\n" : " 创建链接错误\n";
  return message;
}

}  // namespace

void InstallShortcut(std::string_view directory) {
  // Without a path to link to, the run returns without a word.
  const std::string executable = sys::ExecutablePath();
  if (executable.empty()) return;
  const std::optional<std::string> dir = MakeAbsolute(directory, std::getenv("PWD"), SystemProbe());
  if (!dir) return;
  struct stat st {};
  // Stat follows symbolic links, so a link to a directory is accepted here.
  if (sys::Stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;

  for (std::string_view name : CommandNames) {
    const std::string link = LinkPath(*dir, name);
    // Never replaces an existing entry: a name already taken is reported as
    // a failure and left alone.
    const bool created = sys::Link(executable.c_str(), link.c_str()) == 0;
    // Every attempt is reported, succeeded or not, and the loop goes on to the next name either
    // way.
    output::PrintUnit(LinkMessage(link, executable, created));
  }
}
