// Writing printed units (a digest line, an installer message, a banner line).
//
// Each unit is formatted whole by the caller and handed to the system in one
// write; a partial write is continued until all of it is out.  Nothing is
// buffered across units, so a unit is never lost in a buffer when the process
// ends.
#ifndef SUMBOX_SYSTEM_OUTPUT_H_
#define SUMBOX_SYSTEM_OUTPUT_H_

#include <string_view>

#include "status/status.h"
#include "system/system.h"

namespace sumbox {

// Writes all of `data` to `fd`: 0, or the error number of the write that
// failed (EPIPE for a pipe whose reader has gone, SIGPIPE being ignored).
int WriteAll(System& system, int fd, std::string_view data);

// "write error: <reason>": a write to standard output failed with `error`.
Status WriteFailure(int error);

// Standard output and standard error of one run.
class Output {
 public:
  explicit Output(System& system) : system_(system) {}

  // Writes one unit to standard output.  A failure stops the run: a result
  // that cannot be written must not pass for success.  It is ReaderGone()
  // when the reader of a pipe has gone, else a WriteFailure().
  Status PrintUnit(std::string_view unit);

  // Writes to standard error; failures are ignored (there is nowhere left to
  // report them), a closed pipe included: it never changes the exit status.
  void PrintError(std::string_view text);

  // Prints the message of `status`, if it has one, as a line on standard
  // error.
  void Report(const Status& status);

 private:
  System& system_;
};

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_OUTPUT_H_
