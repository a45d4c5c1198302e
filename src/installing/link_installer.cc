#include "installing/link_installer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "commands/command_table.h"
#include "installing/absolute_directory.h"
#include "system/executable_path.h"

namespace sumbox {
namespace {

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
  const std::optional<std::string> dir = MakeAbsolute(system, directory);
  if (!dir) return cannot("the current directory is unknown");
  const CallResult<struct stat> examined = system.Stat(dir->c_str());
  if (!examined.ok()) return cannot(std::strerror(examined.error));
  if (!S_ISDIR(examined.value.st_mode)) return cannot(std::strerror(ENOTDIR));

  for (const Command& command : kCommands) {
    const std::string link = LinkPath(*dir, command.name);
    // Never replaces an existing entry: a name already taken is reported as
    // a failure and left alone.
    const bool created = system.Link(executable.c_str(), link.c_str()).ok();
    // A report that cannot be written ends the run before the next link.
    if (Status status = out.PrintUnit(LinkMessage(link, executable, created)); !status.ok()) {
      return status;
    }
  }
  return {};
}

}  // namespace sumbox
