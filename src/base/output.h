// Writing printed units (a digest line, an installer message, a banner line).
//
// Each unit is formatted whole by the caller and handed to the system in one
// write; a partial write is continued until all of it is out.  Nothing is
// buffered across units, so a unit is never lost in a buffer when the process
// ends.
#ifndef SUMBOX_BASE_OUTPUT_H_
#define SUMBOX_BASE_OUTPUT_H_

#include <string_view>

#include "base/run_ending.h"
#include "base/system.h"

namespace output {

// Writes all of `data` to `fd`.  Returns false, with errno set, when a write
// fails (EPIPE for a pipe whose reader has gone, SIGPIPE being ignored).
bool WriteAll(sys::System& system, int fd, std::string_view data);

// Standard output and standard error of one run.
class Output {
 public:
  explicit Output(sys::System& system) : system_(system) {}

  // Writes one unit to standard output.  False when that failed, and the run
  // should stop: a result that cannot be written must not pass for success.
  // ending() then tells how the run ends: by SIGPIPE when the reader of a
  // pipe has gone; otherwise with status 1, after "write error: <reason>" on
  // standard error.
  [[nodiscard]] bool PrintUnit(std::string_view unit);

  // Writes to standard error; failures are ignored (there is nowhere left to
  // report them), a closed pipe included: it never changes the exit status.
  void PrintError(std::string_view text);

  // Reports a failed write to standard output on standard error.
  void PrintWriteError(int error);

  // Reports on standard error, as one line, why the run cannot go on as it
  // should; the run then ends with status 1.
  void Fail(std::string_view message);
  // Fail() for an open of `path` that failed with `error` for want of
  // descriptors or memory.
  void FailToOpen(std::string_view path, int error);

  // Exit status 0 until a PrintUnit failed or Fail() was called.
  sys::RunEnding ending() const { return ending_; }

 private:
  sys::System& system_;
  sys::RunEnding ending_;
};

}  // namespace output

#endif  // SUMBOX_BASE_OUTPUT_H_
