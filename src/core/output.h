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
// fails (EPIPE for a pipe whose reader has gone: see IgnoreSigpipe).
bool WriteAll(int fd, std::string_view data);

// Writes one unit to standard output.  When the reader of a pipe on standard
// output has gone, the process ends by SIGPIPE, as a pipeline expects, even
// when the parent left the signal ignored or blocked.  Any other failed write
// means results would be lost silently, so it ends the run too: "write error:
// <reason>" on standard error and exit status 1.
void PrintUnit(std::string_view unit);

// Writes to standard error; failures are ignored (there is nowhere left to
// report them), a closed pipe included: it never changes the exit status.
void PrintError(std::string_view text);

// Ignores SIGPIPE for the whole run, so that a write to a closed pipe fails
// with EPIPE and each caller decides: standard output ends the process by the
// signal (PrintUnit), standard error goes on (PrintError).
void IgnoreSigpipe();

}  // namespace output

#endif  // SUMBOX_CORE_OUTPUT_H_
