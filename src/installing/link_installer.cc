#include "installing/link_installer.h"

#include <fcntl.h>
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

// The directory is opened only to make links in it.  O_PATH (or POSIX's
// O_SEARCH) needs no read permission, so a directory its user may write to
// but not list takes the links as it would by path; O_RDONLY would refuse it.
#if defined(O_PATH)
constexpr int kDirectoryAccess = O_PATH;
#elif defined(O_SEARCH)
constexpr int kDirectoryAccess = O_SEARCH;
#else
constexpr int kDirectoryAccess = O_RDONLY;
#endif

// The running program itself, whatever its path names by now.
constexpr const char* kRunningProgram = "/proc/self/exe";

// Links the running program as `name` in the open directory `dir`.  Only
// where there is no /proc/self/exe to link (ENOENT or ENOTDIR on the link,
// and the entry itself missing) is the program's path linked instead.  Any
// other failure is the link's own, /proc's ENOENT for a program with no name
// left included: linking the path then would link another file.
bool LinkProgram(System& system, int dir, const char* name, const std::string& executable) {
  const CallResult<int> linked =
      system.Linkat(AT_FDCWD, kRunningProgram, dir, name, AT_SYMLINK_FOLLOW);
  const auto absent = [](int error) { return error == ENOENT || error == ENOTDIR; };
  if (linked.ok() || !absent(linked.error) || !absent(system.Lstat(kRunningProgram).error)) {
    return linked.ok();
  }
  return system.Linkat(AT_FDCWD, executable.c_str(), dir, name, 0).ok();
}

// Makes the nine links in the open directory `dir`, named `path`, and reports
// each.
Status LinkEach(System& system, Output& out, int dir, const std::string& path,
                const std::string& executable) {
  for (const Command& command : kCommands) {
    // Never replaces an existing entry: a name already taken is reported as
    // a failure and left alone.
    const bool created = LinkProgram(system, dir, std::string(command.name).c_str(), executable);
    // A report that cannot be written ends the run before the next link.
    const std::string link = LinkPath(path, command.name);
    if (Status status = out.PrintUnit(LinkMessage(link, executable, created)); !status.ok()) {
      return status;
    }
  }
  return {};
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
  // Opened once and every link made in it by descriptor: the links land in
  // the directory checked here, whatever its path names later.
  const CallResult<int> opened =
      system.Open(dir->c_str(), kDirectoryAccess | O_DIRECTORY | O_CLOEXEC);
  if (!opened.ok()) return cannot(std::strerror(opened.error));
  const CallResult<struct stat> examined = system.Fstat(opened.value);
  Status status;
  if (!examined.ok()) {
    status = cannot(std::strerror(examined.error));
  } else if (!S_ISDIR(examined.value.st_mode)) {
    status = cannot(std::strerror(ENOTDIR));
  } else {
    status = LinkEach(system, out, opened.value, *dir, executable);
  }
  system.Close(opened.value);
  return status;
}

}  // namespace sumbox
