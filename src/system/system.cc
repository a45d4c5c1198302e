/*
 * Gives System its public calls by wrapping each protected Raw* attempt in Repeat. Read and Write
 * pass a wait that polls for readiness, so EAGAIN on a non-blocking descriptor leads to a wait and
 * another attempt; every other call passes a wait that says no. ExecutablePath and
 * CurrentDirectory default to queries that go back through this same object.
 */
#include "system/system.h"

#include <cerrno>

#include "system/current_directory.h"
#include "system/executable_path.h"

namespace sumbox {
namespace {

// Makes `attempt` again while it fails with EINTR, and while it fails with
// EAGAIN and `wait` says the descriptor is ready now.
template <typename Attempt, typename Wait>
auto Repeat(Attempt attempt, Wait wait) {
  for (;;) {
    auto result = attempt();
    if (result.ok()) return result;
    const int error = result.error();
    // An interrupted attempt is made again at once: a read interrupted twice and then done makes
    // three RawRead calls.
    if (error == EINTR) continue;
    // Both EAGAIN and EWOULDBLOCK are tested since POSIX lets them differ; when wait gives false,
    // the EAGAIN result is returned.
    if ((error == EAGAIN || error == EWOULDBLOCK) && wait()) continue;
    return result;
  }
}

template <typename Attempt>
auto Repeat(Attempt attempt) {
  return Repeat(attempt, [] { return false; });
}

}  // namespace

CallResult<int> System::Open(const char* path, int flags) {
  return Repeat([&] { return RawOpen(path, flags); });
}

CallResult<std::size_t> System::Read(int fd, void* buf, std::size_t count) {
  return Repeat([&] { return RawRead(fd, buf, count); }, [&] { return WaitFor(fd, POLLIN); });
}

CallResult<std::size_t> System::Write(int fd, const void* buf, std::size_t count) {
  return Repeat([&] { return RawWrite(fd, buf, count); }, [&] { return WaitFor(fd, POLLOUT); });
}

CallResult<struct stat> System::Fstat(int fd) {
  return Repeat([&] { return RawFstat(fd); });
}

CallResult<struct stat> System::Stat(const char* path) {
  return Repeat([&] { return RawStat(path); });
}

CallResult<struct stat> System::Lstat(const char* path) {
  return Repeat([&] { return RawLstat(path); });
}

CallResult<void> System::Linkat(int existing_dir, const char* existing, int new_dir,
                                const char* new_path, int flags) {
  return Repeat([&] { return RawLinkat(existing_dir, existing, new_dir, new_path, flags); });
}

CallResult<void> System::Getcwd(char* buf, std::size_t size) {
  return Repeat([&] { return RawGetcwd(buf, size); });
}

CallResult<std::size_t> System::Readlink(const char* path, char* buf, std::size_t size) {
  return Repeat([&] { return RawReadlink(path, buf, size); });
}

CallResult<void> System::Sysctl(const int* name, unsigned name_length, void* old,
                                std::size_t* old_length) {
  return Repeat([&] { return RawSysctl(name, name_length, old, old_length); });
}

CallResult<void> System::Fadvise(int fd, off_t offset, off_t len, int advice) {
  return Repeat([&] { return RawFadvise(fd, offset, len, advice); });
}

CallResult<DIR*> System::OpenDirectory(int fd) {
  return Repeat([&] { return RawOpenDirectory(fd); });
}

CallResult<const dirent*> System::ReadDirectory(DIR* dir) {
  return Repeat([&] { return RawReadDirectory(dir); });
}

// *this is handed on, so the query's Lstat, Readlink and Sysctl reach any override of the Raw*
// calls.
std::string System::ExecutablePath() { return QueryExecutablePath(*this); }

std::optional<std::string> System::CurrentDirectory() { return AskCurrentDirectory(*this); }

bool System::WaitFor(int fd, short events) {
  // The poll is repeated on EINTR only; a poll that fails otherwise ends the wait with false.
  const CallResult<short> ready = Repeat([&] { return RawPoll(fd, events); });
  if (!ready.ok()) return false;
  // A reader's error or a bad descriptor would only make the read fail again
  // at once.  A writer's error (the reader gone) is left to the write, which
  // reports it as such.
  return events != POLLIN || (ready.value() & (POLLERR | POLLNVAL)) == 0;
}

}  // namespace sumbox
