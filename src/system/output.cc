/*
 * Writes units to standard output and messages to standard error; WriteAll loops over partial
 * writes of System::Write, which already retries interrupted and would-block writes, and PrintUnit
 * maps its error number to a Status.
 */
#include "system/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace sumbox {

int WriteAll(System& system, int fd, std::string_view data) {
  while (!data.empty()) {
    const CallResult<std::size_t> written = system.Write(fd, data.data(), data.size());
    if (!written.ok()) return written.error();
    if (written.value() == 0) return EIO;  // should not happen for a non-empty write; do not spin
    data.remove_prefix(written.value());
  }
  return 0;
}

Status WriteFailure(int error) {
  return Status::Failure(std::string("write error: ") + std::strerror(error));
}

Status Output::PrintUnit(std::string_view unit) {
  const int error = WriteAll(system_, STDOUT_FILENO, unit);
  if (error == 0) return {};
  // A vanished reader gets its own Status rather than a write error, so callers can tell it apart.
  if (error == EPIPE) return Status::ReaderGone();
  return WriteFailure(error);
}

void Output::PrintError(std::string_view text) { (void)WriteAll(system_, STDERR_FILENO, text); }

void Output::Report(const Status& status) {
  if (status.message().empty()) return;
  PrintError(status.message() + "\n");
}

}  // namespace sumbox
