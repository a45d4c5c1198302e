// Writing printed units (a digest line, an installer message, a banner line).
//
// Each unit is formatted whole by the caller and handed to the system in one
// write; a partial write is continued until all of it is out.  Nothing is
// buffered across units, so a unit is never lost in a buffer when the process
// ends.
#ifndef SUMBOX_CORE_OUTPUT_H_
#define SUMBOX_CORE_OUTPUT_H_

#include <string_view>

namespace output {

// Writes all of `data` to `fd`.  Returns false, with errno set, when a write
// fails.  A write to a pipe whose reader has gone raises SIGPIPE instead,
// which ends the process (see RestoreSigpipe).
bool WriteAll(int fd, std::string_view data);

// Writes one unit to standard output.  A failed write means results would be
// lost silently, so it ends the run: "write error: <reason>" on standard
// error and exit status 1.
void PrintUnit(std::string_view unit);

// Writes to standard error; failures are ignored (there is nowhere left to
// report them).
void PrintError(std::string_view text);

// Puts SIGPIPE back to its default action, so that a closed pipe on standard
// output ends the process even when the parent left the signal ignored.
void RestoreSigpipe();

}  // namespace output

#endif  // SUMBOX_CORE_OUTPUT_H_
