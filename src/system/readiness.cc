#include "system/readiness.h"

namespace sumbox {
namespace {

// Waits for `events` on `fd`; the events that ended the wait, or 0 when the
// wait itself failed.
short WaitFor(System& system, int fd, short events) {
  pollfd entry = {fd, events, 0};
  if (system.Poll(&entry, 1, -1).value != 1) return 0;
  return entry.revents;
}

}  // namespace

bool WaitUntilWritable(System& system, int fd) {
  // An error here (the reader gone) is left to the write that follows, which
  // reports it as such.
  return WaitFor(system, fd, POLLOUT) != 0;
}

bool WaitUntilReadable(System& system, int fd) {
  // The end of a pipe is POLLHUP, and the next read tells it; an error or a
  // bad descriptor would only make the read fail again at once.
  const short events = WaitFor(system, fd, POLLIN);
  return events != 0 && (events & (POLLERR | POLLNVAL)) == 0;
}

}  // namespace sumbox
