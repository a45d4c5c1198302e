#include "system/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "system/readiness.h"

namespace sumbox {

int WriteAll(System& system, int fd, std::string_view data) {
  while (!data.empty()) {
    const CallResult<ssize_t> written = system.Write(fd, data.data(), data.size());
    if (written.error == EAGAIN || written.error == EWOULDBLOCK) {
      // A non-blocking descriptor inherited from the caller: wait for the
      // reader instead of dropping the rest of the output.
      if (WaitUntilWritable(system, fd)) continue;
      return EAGAIN;
    }
    if (!written.ok()) return written.error;
    if (written.value == 0) return EIO;  // should not happen for a non-empty write; do not spin
    data.remove_prefix(static_cast<std::size_t>(written.value));
  }
  return 0;
}

Status WriteFailure(int error) {
  return Status::Failure(std::string("write error: ") + std::strerror(error));
}

Status Output::PrintUnit(std::string_view unit) {
  const int error = WriteAll(system_, STDOUT_FILENO, unit);
  if (error == 0) return {};
  if (error == EPIPE) return Status::ReaderGone();
  return WriteFailure(error);
}

void Output::PrintError(std::string_view text) { (void)WriteAll(system_, STDERR_FILENO, text); }

void Output::Report(const Status& status) {
  if (status.message().empty()) return;
  PrintError(status.message() + "\n");
}

}  // namespace sumbox
