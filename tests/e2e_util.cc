/*
 * Lets end-to-end tests run the built program as a child process. TempDir makes a unique scratch
 * directory and deletes it with its contents when destroyed. Run keeps the child's standard input
 * and captured output in its own TempDir. After fork it rewires the child's descriptors,
 * environment and working directory, then executes the program. It waits for the child and reports
 * the exit code or signal along with the captured text.
 */
#include "e2e_util.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // With TMPDIR unset or empty the pattern is /tmp/sumbox-test-XXXXXX; mkdtemp fills the X
  // characters in place, so pattern then holds the new directory's name.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/sumbox-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave directories without write or search permission.
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinks are skipped so permission changes stay inside the tree; owner rights are restored
    // so entries can be removed, with every error ignored through ec.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // The iterator never yields path_ itself, so the root is opened up here.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::Path(const std::string& relative) const { return path_ + "/" + relative; }

void TempDir::WriteFile(const std::string& relative, const std::string& content) const {
  fs::path p = Path(relative);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void TempDir::MakeDir(const std::string& relative) const { fs::create_directories(Path(relative)); }

std::string BinaryPath() { return SUMBOX_BINARY; }

std::string LinkBinary(const std::string& dir, const std::string& name) {
  std::string target = dir + "/" + name;
  ::unlink(target.c_str());  // linking the same name twice is fine
  // If the hard link cannot be made, an executable copy stands in under the same name.
  if (::link(SUMBOX_BINARY, target.c_str()) != 0) {
    fs::copy_file(SUMBOX_BINARY, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  return target;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Result Run(const Command& command) {
  TempDir io;
  const std::string in_path = io.Path("stdin"), out_path = io.Path("stdout"),
                    err_path = io.Path("stderr");
  std::ofstream(in_path, std::ios::binary) << command.stdin_data;

  int broken[2] = {-1, -1};
  // A closed reader is a pipe whose read end is shut before the fork, so the child's writes to it
  // fail with EPIPE or raise SIGPIPE.
  if (command.stdout_reader_closed || command.stderr_reader_closed) {
    if (::pipe(broken) != 0) throw std::runtime_error("pipe failed");
    ::close(broken[0]);
  }

  std::vector<std::string> args =
      command.argv.empty() ? std::vector<std::string>{command.program} : command.argv;
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    std::vector<char*> argv;
    // empty_argv passes only the terminating null; otherwise an empty argv means just the program
    // path as argv[0].
    if (!command.empty_argv)
      for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in = command.stdin_fd >= 0 ? command.stdin_fd : ::open(in_path.c_str(), O_RDONLY);
    int out = command.stdout_reader_closed ? broken[1]
                                           : ::open(command.stdout_path.value_or(out_path).c_str(),
                                                    O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = command.stderr_reader_closed ? broken[1]
                                           : ::open(command.stderr_path.value_or(err_path).c_str(),
                                                    O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 marks a setup failure in the child, and 127 below marks a failed execv.
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!command.cwd.empty() && ::chdir(command.cwd.c_str()) != 0) ::_exit(126);
    // Unsets come before sets, so a name in both unset_env and env ends up set.
    for (const auto& name : command.unset_env) ::unsetenv(name.c_str());
    for (const auto& [name, value] : command.env) ::setenv(name.c_str(), value.c_str(), 1);
    ::signal(SIGPIPE, command.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    ::execv(command.program.c_str(), argv.data());
    ::_exit(127);
  }
  if (broken[1] >= 0) ::close(broken[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  Result result;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  // Output sent to a broken pipe or to a caller's path is not read back and stays at its default.
  if (!command.stdout_reader_closed && !command.stdout_path) result.out = ReadFile(out_path);
  if (!command.stderr_reader_closed && !command.stderr_path) result.err = ReadFile(err_path);
  return result;
}

}  // namespace e2e
