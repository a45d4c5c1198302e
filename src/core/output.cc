#include "core/output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/sys.h"

namespace output {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = sys::Write(fd, data.data(), data.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor inherited from the caller: wait for the
      // reader instead of dropping the rest of the output.
      if (sys::WaitUntilWritable(fd)) continue;
      errno = EAGAIN;
      return false;
    }
    if (n < 0) return false;
    if (n == 0) {  // should not happen for a non-empty write; do not spin
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

namespace {

void SetSigpipeAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

// Ends the process by SIGPIPE, whatever the signal's state was at start.
void DieBySigpipe() {
  SetSigpipeAction(SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // blocked, it would stay pending
  (void)raise(SIGPIPE);                     // ends the process; PrintUnit reports should it not
}

}  // namespace

void PrintUnit(std::string_view unit) {
  if (WriteAll(STDOUT_FILENO, unit)) return;
  if (errno == EPIPE) {
    DieBySigpipe();
    errno = EPIPE;  // not reached unless the signal could not be delivered
  }
  std::string message = "write error: ";
  message += std::strerror(errno);
  message += '\n';
  PrintError(message);
  std::exit(1);
}

void PrintError(std::string_view text) { (void)WriteAll(STDERR_FILENO, text); }

void IgnoreSigpipe() { SetSigpipeAction(SIG_IGN); }

}  // namespace output
