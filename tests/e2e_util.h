// Helpers for end-to-end tests: a scratch directory, hard links to the built
// binary under command names, and running it with chosen argv, standard
// input, environment and working directory.
#ifndef SUMBOX_TESTS_E2E_UTIL_H_
#define SUMBOX_TESTS_E2E_UTIL_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A fresh directory, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string Path(const std::string& relative) const;
  // Writes a file (parent directories are created).
  void WriteFile(const std::string& relative, const std::string& content) const;
  void MakeDir(const std::string& relative) const;

 private:
  std::string path_;
};

// Hard-links the built sumbox binary as `dir`/`name` (copies it when a link
// cannot be made, e.g. across file systems) and returns that path.
std::string LinkBinary(const std::string& dir, const std::string& name);

// The built binary itself.
std::string BinaryPath();

struct Command {
  std::string program;                                   // the file to execute
  std::vector<std::string> argv;                         // the whole vector; empty means {program}
  std::string stdin_data;                                // fed on standard input
  int stdin_fd = -1;                                     // or this descriptor as standard input
  std::string cwd;                                       // empty: the test's own
  std::vector<std::pair<std::string, std::string>> env;  // set or override
  std::vector<std::string> unset_env;
  std::optional<std::string> stdout_path;  // send stdout to a file, e.g. /dev/full
  bool stdout_reader_closed = false;       // stdout is a pipe nobody reads
  bool stderr_reader_closed = false;       // stderr is a pipe nobody reads
  std::optional<std::string> stderr_path;  // send stderr to a file, e.g. /dev/full
  bool ignore_sigpipe = false;             // start with SIGPIPE ignored
  bool empty_argv = false;                 // exec with argc == 0
};

struct Result {
  std::string out;
  std::string err;
  int exit_code = -1;   // -1 when killed by a signal
  int term_signal = 0;  // the signal that ended it, or 0
};

Result Run(const Command& command);

// Reads a whole file; empty on failure.
std::string ReadFile(const std::string& path);

}  // namespace e2e

#endif  // SUMBOX_TESTS_E2E_UTIL_H_
