#include "installing/link_installer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "commands/command_table.h"
#include "installing/absolute_directory.h"
#include "system/current_directory.h"
#include "system/executable_path.h"

namespace sumbox {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

DirectoryProbe SystemProbe(System& system) {
  DirectoryProbe probe;
  probe.same_file_as_dot = [&system](const std::string& pwd) -> std::optional<bool> {
    struct stat dot {};
    if (system.Stat(".", &dot) != 0) return std::nullopt;
    struct stat named {};
    return system.Stat(pwd.c_str(), &named) == 0 && SameFile(dot, named);
  };
  probe.system_current_directory = [&system] { return CurrentDirectory(system); };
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

std::string LinkPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

Status InstallCommandLinks(System& system, Output& out, std::string_view directory) {
  // Without a single attempt nothing was installed: that is said, and the
  // run fails, so that a script can tell.
  const auto cannot = [&](std::string_view reason) {
    std::string message = "cannot make the command links in ";
    message += directory;
    message += ": ";
    message += reason;
    return Status::Failure(std::move(message));
  };
  const std::string executable = ExecutablePath(system);
  if (executable.empty()) return cannot("the path of the running program is unknown");
  const std::optional<std::string> dir =
      MakeAbsolute(directory, system.GetEnv("PWD"), SystemProbe(system));
  if (!dir) return cannot("the current directory is unknown");
  struct stat st {};
  if (const int error = system.Stat(dir->c_str(), &st); error != 0) {
    return cannot(std::strerror(error));
  }
  if (!S_ISDIR(st.st_mode)) return cannot(std::strerror(ENOTDIR));

  for (const Command& command : kCommands) {
    const std::string link = LinkPath(*dir, command.name);
    // Never replaces an existing entry: a name already taken is reported as
    // a failure and left alone.
    const bool created = system.Link(executable.c_str(), link.c_str()) == 0;
    // A report that cannot be written ends the run before the next link.
    if (Status status = out.PrintUnit(LinkMessage(link, executable, created)); !status.ok()) {
      return status;
    }
  }
  return {};
}

}  // namespace sumbox
