/*
 * WriteAll keeps writing until a whole unit is out. Output turns a failed write to standard output
 * into the run's ending, and sends messages to standard error, where write failures are dropped.
 */
#include "base/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/system_queries.h"

namespace output {

bool WriteAll(sys::System& system, int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = system.Write(fd, data.data(), data.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor inherited from the caller: wait for the
      // reader instead of dropping the rest of the output.
      if (sys::WaitUntilWritable(system, fd)) continue;
      // Restores EAGAIN, since the failed poll may have left an errno of its own.
      errno = EAGAIN;
      return false;
    }
    if (n < 0) return false;
    if (n == 0) {  // should not happen for a non-empty write; do not spin
      errno = EIO;
      return false;
    }
    // A short write keeps the rest: 10 bytes written of 25 leaves 15 for the next turn.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Output::PrintUnit(std::string_view unit) {
  if (WriteAll(system_, STDOUT_FILENO, unit)) return true;
  // EPIPE means the reader has gone, so no message is printed and the run ends by SIGPIPE.
  if (errno == EPIPE) {
    ending_ = sys::RunEnding::Sigpipe();
  } else {
    PrintWriteError(errno);
    ending_ = sys::RunEnding::Exit(1);
  }
  return false;
}

void Output::PrintError(std::string_view text) { (void)WriteAll(system_, STDERR_FILENO, text); }

void Output::Fail(std::string_view message) {
  std::string line(message);
  line += '\n';
  PrintError(line);
  // Only an ending that is still success becomes status 1, so an ending already set to SIGPIPE is
  // kept.
  if (ending_ == sys::RunEnding::Exit(0)) ending_ = sys::RunEnding::Exit(1);
}

void Output::FailToOpen(std::string_view path, int error) {
  std::string message = "cannot open ";
  message += path;
  message += ": ";
  message += std::strerror(error);
  Fail(message);
}

void Output::PrintWriteError(int error) {
  std::string message = "write error: ";
  message += std::strerror(error);
  message += '\n';
  PrintError(message);
}

}  // namespace output
