// The one way in-process tests inject faults into the system: data that
// says "call C fails with error E at its Nth attempt (or from the Nth on)",
// aimed at one path or descriptor if need be, or that cuts a read or a write
// short.  The injector counts and logs every attempt of every call, and
// every descriptor and directory stream opened and closed, so that a test
// can say that a call was made again, what it asked for, and that nothing
// was left open.
//
// Faults are laid at the Raw* layer, one attempt at a time (system.h), so an
// interrupted attempt shows whether its caller makes it again.  WithFaults<Base>
// puts the faults above `Base`: FakeSystem, or a test's own class derived
// from it that fakes a value (what a query answers); a fault then fails an
// attempt before that class sees it.
#ifndef SUMBOX_TESTS_FAULT_INJECTOR_H_
#define SUMBOX_TESTS_FAULT_INJECTOR_H_

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fake_system.h"

namespace sumbox::test {

// The calls of System, one attempt each.  Close and CloseDirectory cannot
// fail; they are only counted and logged.
enum class Call : std::uint8_t {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kFstat,
  kStat,
  kLstat,
  kLinkat,
  kGetcwd,
  kReadlink,
  kSysctl,
  kFadvise,
  kPoll,
  kOpenDirectory,
  kReadDirectory,
  kCloseDirectory,
};
std::string_view CallName(Call call);

// For Fault::times: every matching attempt from `at` on.
inline constexpr int kEvery = std::numeric_limits<int>::max();

// One fault.  It counts the attempts of `call` that match its `path` and
// `fd`, from 1, and acts on attempts `at` to `at + times - 1` (with a
// `period`, on every period-th attempt from `at` on, `times` of them).  Its
// act is one of: failing with `error`; a read or write of at most `short_to`
// bytes; a poll that answers `revents` at once; or only `before`, which is
// also run before any of the others.
struct Fault {
  Call call;
  int error = 0;
  int at = 1;
  int times = 1;
  int period = 0;
  // When set, only calls on this path, or on a descriptor or stream opened
  // on it.  A path matches the same text, or one that names the same place
  // once both are made absolute and their symbolic links followed, as
  // strace's -P sees it; each text is resolved once, at its first attempt.
  std::string path{};
  int fd = -1;  // when >= 0, only calls on this descriptor
  std::optional<std::size_t> short_to{};
  short revents = 0;
  // Run just before the attempt is made or failed: the file changes between
  // two calls, or memory runs out (it throws).
  std::function<void()> before{};
};

// One attempt of a call, as the injector saw it.
struct Attempt {
  Call call;
  // The descriptor acted on (linkat's new directory), or the one an open
  // gave; -1 for none.
  int fd = -1;
  // The path named (linkat's existing path, sysctl's name as its numbers
  // joined by "."), or the one the descriptor or stream was opened on; ""
  // for neither.
  std::string path{};
  std::string new_path{};  // linkat's new path
  int existing_dir = -1;   // linkat's directory for `path`
  int flags = 0;           // open's and linkat's flags
  // The bytes asked for by a read, write or readlink, the buffer's size for
  // getcwd, the length offered to sysctl.
  std::size_t count = 0;
  bool with_buffer = false;  // sysctl: asked with a buffer
  std::size_t done = 0;      // the bytes read or written, or the length readlink gave
  int error = 0;             // the error the attempt failed with, or 0
  bool injected = false;     // whether a fault failed it or cut it short
  std::string bytes{};       // what a read returned, when keep_bytes is set
};

// A fault, as Inject() returns it.
using FaultId = std::size_t;

// What FaultInjector keeps: the faults, the log, the descriptors and streams.
class FaultRecord {
 public:
  // Adds `fault`; faults are tried in the order they were added, and the
  // first that acts on an attempt decides it, though each counts it.
  FaultId Inject(Fault fault);
  // How many attempts `fault` matched, and how many it acted on.
  int Seen(FaultId fault) const { return faults_.at(fault).seen; }
  int Injected(FaultId fault) const { return faults_.at(fault).acted; }
  // Which of its matching attempts `fault` acted on last, or 0.
  int LastActed(FaultId fault) const { return faults_.at(fault).last_acted; }

  // Every attempt, in order.
  const std::vector<Attempt>& log() const { return log_; }
  // The attempts of `call`, and how many there were.
  std::vector<Attempt> AttemptsOf(Call call) const;
  int Attempts(Call call) const;
  // The `count` of every read of the descriptors opened on `path`.
  std::vector<std::size_t> ReadSizes(const std::string& path) const;
  // Whether reads keep the bytes they returned in the log.
  bool keep_bytes = false;

  int descriptors_opened() const { return descriptors_opened_; }
  int descriptors_closed() const { return descriptors_closed_; }
  int streams_opened() const { return streams_opened_; }
  int streams_closed() const { return streams_closed_; }
  // What was left open or closed wrongly: "" when every descriptor and
  // stream opened was closed once and nothing else was closed.
  std::string Unclosed() const;

 protected:
  // Logs the attempt `attempt` and returns the fault that acts on it, if
  // any, after running its `before`.
  const Fault* Begin(Attempt attempt);
  // The error `fault` fails the attempt just begun with, or 0.
  int Failure(const Fault* fault);
  // `count`, or less for a fault that cuts the attempt short.
  std::size_t Shortened(const Fault* fault, std::size_t count);
  // The attempt just begun ended with `error` (0: it succeeded), having done
  // `done` bytes from `buf`.
  void End(int error, std::size_t done = 0, const void* buf = nullptr);

  static std::string SysctlName(const int* name, unsigned length);
  // The path `fd` was opened on, or "".
  std::string PathOf(int fd) const;
  std::string PathOf(DIR* dir) const;
  void Opened(int fd, const char* path);
  void StreamOpened(DIR* dir, int fd);
  void Closed(int fd);
  void StreamClosed(DIR* dir);

 private:
  struct Armed {
    Fault fault;
    int seen = 0, acted = 0, last_acted = 0;
  };
  bool Matches(const Armed& armed, const Attempt& attempt) const;
  const std::string& Resolved(const std::string& path) const;

  std::deque<Armed> faults_;  // a deque: Begin() hands out pointers into it
  mutable std::map<std::string, std::string> resolved_;  // by path as named
  std::size_t current_ = 0;                              // the attempt begun last, in log_
  std::vector<Attempt> log_;
  std::map<int, std::string> open_;  // descriptors opened and not yet closed
  struct Stream {
    int fd;
    std::string path;
  };
  std::map<DIR*, Stream> streams_;  // streams made and not yet closed
  std::vector<std::string> wrong_closes_;
  int descriptors_opened_ = 0, descriptors_closed_ = 0;
  int streams_opened_ = 0, streams_closed_ = 0;
};

// `Base` with faults injected above it.
template <typename Base>
class WithFaults : public Base, public FaultRecord {
  static_assert(std::is_base_of_v<FakeSystem, Base>);

 public:
  using Base::Base;

  void Close(int fd) override {
    (void)Begin({.call = Call::kClose, .fd = fd, .path = PathOf(fd)});
    Closed(fd);
    Base::Close(fd);
  }
  void CloseDirectory(DIR* dir) override {
    (void)Begin({.call = Call::kCloseDirectory, .path = PathOf(dir)});
    StreamClosed(dir);
    Base::CloseDirectory(dir);
  }

 protected:
  CallResult<int> RawOpen(const char* path, int flags) override {
    const Fault* fault = Begin({.call = Call::kOpen, .path = path, .flags = flags});
    if (const int error = Failure(fault)) return CallError{error};
    const CallResult<int> fd = Ended(Base::RawOpen(path, flags));
    if (fd.ok()) Opened(fd.value(), path);  // also the attempt's
    return fd;
  }
  CallResult<std::size_t> RawRead(int fd, void* buf, std::size_t count) override {
    const Fault* fault = Begin({.call = Call::kRead, .fd = fd, .path = PathOf(fd), .count = count});
    if (const int error = Failure(fault)) return CallError{error};
    const CallResult<std::size_t> n = Base::RawRead(fd, buf, Shortened(fault, count));
    End(n.error(), n.ok() ? n.value() : 0, buf);
    return n;
  }
  CallResult<std::size_t> RawWrite(int fd, const void* buf, std::size_t count) override {
    const Fault* fault =
        Begin({.call = Call::kWrite, .fd = fd, .path = PathOf(fd), .count = count});
    if (const int error = Failure(fault)) return CallError{error};
    const CallResult<std::size_t> n = Base::RawWrite(fd, buf, Shortened(fault, count));
    End(n.error(), n.ok() ? n.value() : 0);
    return n;
  }
  CallResult<struct stat> RawFstat(int fd) override {
    if (const int error = Failure(Begin({.call = Call::kFstat, .fd = fd, .path = PathOf(fd)}))) {
      return CallError{error};
    }
    return Ended(Base::RawFstat(fd));
  }
  CallResult<struct stat> RawStat(const char* path) override {
    if (const int error = Failure(Begin({.call = Call::kStat, .path = path}))) {
      return CallError{error};
    }
    return Ended(Base::RawStat(path));
  }
  CallResult<struct stat> RawLstat(const char* path) override {
    if (const int error = Failure(Begin({.call = Call::kLstat, .path = path}))) {
      return CallError{error};
    }
    return Ended(Base::RawLstat(path));
  }
  CallResult<void> RawLinkat(int existing_dir, const char* existing, int new_dir,
                             const char* new_path, int flags) override {
    if (const int error = Failure(Begin({.call = Call::kLinkat,
                                         .fd = new_dir,
                                         .path = existing,
                                         .new_path = new_path,
                                         .existing_dir = existing_dir,
                                         .flags = flags}))) {
      return CallError{error};
    }
    return Ended(Base::RawLinkat(existing_dir, existing, new_dir, new_path, flags));
  }
  CallResult<void> RawGetcwd(char* buf, std::size_t size) override {
    if (const int error = Failure(Begin({.call = Call::kGetcwd, .count = size}))) {
      return CallError{error};
    }
    return Ended(Base::RawGetcwd(buf, size));
  }
  CallResult<std::size_t> RawReadlink(const char* path, char* buf, std::size_t size) override {
    if (const int error = Failure(Begin({.call = Call::kReadlink, .path = path, .count = size}))) {
      return CallError{error};
    }
    const CallResult<std::size_t> n = Base::RawReadlink(path, buf, size);
    End(n.error(), n.ok() ? n.value() : 0);
    return n;
  }
  CallResult<void> RawSysctl(const int* name, unsigned name_length, void* old,
                             std::size_t* old_length) override {
    const Attempt attempt = {.call = Call::kSysctl,
                             .path = SysctlName(name, name_length),
                             .count = old != nullptr ? *old_length : 0,
                             .with_buffer = old != nullptr};
    if (const int error = Failure(Begin(attempt))) return CallError{error};
    return Ended(Base::RawSysctl(name, name_length, old, old_length));
  }
  CallResult<void> RawFadvise(int fd, off_t offset, off_t len, int advice) override {
    if (const int error = Failure(Begin({.call = Call::kFadvise, .fd = fd, .path = PathOf(fd)}))) {
      return CallError{error};
    }
    return Ended(Base::RawFadvise(fd, offset, len, advice));
  }
  CallResult<short> RawPoll(int fd, short events) override {
    const Fault* fault = Begin({.call = Call::kPoll, .fd = fd, .path = PathOf(fd)});
    if (const int error = Failure(fault)) return CallError{error};
    if (fault != nullptr && fault->revents != 0) {
      End(0);
      return fault->revents;
    }
    return Ended(Base::RawPoll(fd, events));
  }
  CallResult<DIR*> RawOpenDirectory(int fd) override {
    if (const int error =
            Failure(Begin({.call = Call::kOpenDirectory, .fd = fd, .path = PathOf(fd)}))) {
      return CallError{error};
    }
    const CallResult<DIR*> dir = Ended(Base::RawOpenDirectory(fd));
    if (dir.ok()) StreamOpened(dir.value(), fd);
    return dir;
  }
  CallResult<const dirent*> RawReadDirectory(DIR* dir) override {
    if (const int error = Failure(Begin({.call = Call::kReadDirectory, .path = PathOf(dir)}))) {
      return CallError{error};
    }
    return Ended(Base::RawReadDirectory(dir));
  }

 private:
  // Ends the attempt just begun with `result`'s error, and hands it on.
  template <typename T>
  CallResult<T> Ended(CallResult<T> result) {
    End(result.error());
    return result;
  }
};

using FaultInjector = WithFaults<FakeSystem>;

// Every way of cutting `size` bytes into pieces in order: 2^(size - 1) of
// them for a `size` of 1 or more.
std::vector<std::vector<std::size_t>> EverySplit(std::size_t size);
// The faults that make the reads `aim` matches give `pieces`, one a read, in
// order: each is `aim`, cut short to its piece.
std::vector<Fault> ReadsOf(const std::vector<std::size_t>& pieces, const Fault& aim);

// Whether `fault` acted on `times` attempts and its call was made again after
// the last of them: what an interrupted call must be.
testing::AssertionResult MadeAgain(const FaultRecord& system, FaultId fault, int times = 1);

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_FAULT_INJECTOR_H_
