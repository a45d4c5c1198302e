#include "installing/link_installer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "commands/command_table.h"
#include "installing/absolute_directory.h"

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

// The directory and the program are opened only to make links in and to
// them.  O_PATH (or POSIX's O_SEARCH) needs no read permission, so a
// directory its user may write to but not list takes the links as it would
// by path, and a program that may be run but not read is linked all the same.
#if defined(O_PATH)
constexpr int kPathOnly = O_PATH;
#elif defined(O_SEARCH)
constexpr int kPathOnly = O_SEARCH;
#else
constexpr int kPathOnly = O_RDONLY;
#endif

// The running program itself, whatever its path names by now.  Opened, it is
// also the program under an emulator that runs it, where the link itself
// would be the emulator.
constexpr const char* kRunningProgram = kProcSelfExe;

// What each link is made to: the running program, through the descriptor
// `program` opened on it, or, where there is no /proc to open it through
// and the path does not come from /proc (program < 0), the executable's
// path.
struct LinkSource {
  std::string path;
  int flags;
};
LinkSource SourceOf(int program, const std::string& executable) {
  if (program < 0) return {executable, 0};
  return {"/proc/self/fd/" + std::to_string(program), AT_SYMLINK_FOLLOW};
}

// Makes the nine links in the open directory `dir`, named `path`, and reports
// each.
Status LinkEach(System& system, Output& out, int dir, const std::string& path,
                const LinkSource& source, const std::string& executable) {
  for (const Command& command : kCommands) {
    // Never replaces an existing entry: a name already taken is reported as
    // a failure and left alone.  A program with no name left cannot be
    // linked, and is not replaced by what its path names now.
    const bool created = system
                             .Linkat(AT_FDCWD, source.path.c_str(), dir,
                                     std::string(command.name).c_str(), source.flags)
                             .ok();
    // A report that cannot be written ends the run before the next link.
    const std::string link = LinkPath(path, command.name);
    if (Status status = out.PrintUnit(LinkMessage(link, executable, created)); !status.ok()) {
      return status;
    }
  }
  return {};
}

// Without a single attempt nothing was installed: that is said, and the run
// fails, so that a script can tell.  `directory` is the argument as given.
Status CannotMakeLinks(std::string_view directory, std::string_view reason) {
  std::string message = "cannot make the command links in ";
  message += directory;
  message += ": ";
  message += reason;
  return Status::Failure(std::move(message));
}

// Checks that `dir`, opened as `path`, is a directory, opens the running
// program and makes the links.
Status CheckAndLink(System& system, Output& out, int dir, const std::string& path,
                    const std::string& executable, std::string_view directory,
                    ExecutablePathQuery query) {
  const auto cannot = [&](std::string_view reason) { return CannotMakeLinks(directory, reason); };
  const CallResult<struct stat> examined = system.Fstat(dir);
  if (!examined.ok()) return cannot(std::strerror(examined.error()));
  if (!S_ISDIR(examined.value().st_mode)) return cannot(std::strerror(ENOTDIR));
  const CallResult<int> program = system.Open(kRunningProgram, kPathOnly | O_CLOEXEC);
  // Without /proc/self/exe the path is linked instead, unless the path came
  // from /proc itself: a /proc without the program in it is not the
  // system's own, and the path it gave may name any file.
  const bool no_proc = program.error() == ENOENT || program.error() == ENOTDIR;
  const bool by_path = no_proc && query != ExecutablePathQuery::kProcSelfExe;
  if (!program.ok() && !by_path) return cannot(std::strerror(program.error()));
  Status status = LinkEach(system, out, dir, path,
                           SourceOf(program.ok() ? program.value() : -1, executable), executable);
  if (program.ok()) system.Close(program.value());
  return status;
}

}  // namespace

std::string LinkPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

Status InstallCommandLinks(System& system, Output& out, std::string_view directory,
                           ExecutablePathQuery query) {
  const auto cannot = [&](std::string_view reason) { return CannotMakeLinks(directory, reason); };
  const std::string executable = system.ExecutablePath();
  if (executable.empty()) return cannot("the path of the running program is unknown");
  const std::optional<std::string> dir = MakeAbsolute(system, directory);
  if (!dir) return cannot("the current directory is unknown");
  // Opened once and every link made in it by descriptor: the links land in
  // the directory checked here, whatever its path names later.
  const CallResult<int> opened = system.Open(dir->c_str(), kPathOnly | O_DIRECTORY | O_CLOEXEC);
  if (!opened.ok()) return cannot(std::strerror(opened.error()));
  Status status = CheckAndLink(system, out, opened.value(), *dir, executable, directory, query);
  system.Close(opened.value());
  return status;
}

}  // namespace sumbox
