// How failures travel, the one account of it.
//
// A step that can stop the run returns a Status, or an Expected<T> that
// holds either a value or the failed Status standing in its place.  A failure
// is one of two kinds: the run ends with status 1 after one line on standard
// error (Status::Failure: a write error, running out of descriptors or
// memory, an installer that could make no attempt, libcrypto failing), or
// the reader of standard output has gone and the run ends by SIGPIPE
// (Status::ReaderGone).  Each caller hands a failure on unchanged; Run()
// prints its line and turns it into a RunEnding, and only main() ends the
// process.
//
// What the rules pass over silently (a file that cannot be opened, a
// directory that cannot be listed) is no failure but a result: an empty
// answer, Listing::kUnavailable.  System calls give their error number back
// with their result (CallResult, system/system.h), so nothing reads errno.
// Nothing below Run() throws but memory running out: the allocator's
// std::bad_alloc, and std::length_error for a string or vector asked to grow
// past its max_size(); Run() catches both once.
//
// One step keeps its failure instead of returning it: a Digest, which is fed
// in many writes from places (the trimmer's sinks) that cannot stop the run,
// keeps libcrypto's first failure and gives it from Finish() in place of the
// digest.
#ifndef SUMBOX_STATUS_STATUS_H_
#define SUMBOX_STATUS_STATUS_H_

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sumbox {

// How a run ends.
struct RunEnding {
  int exit_status = 0;
  // The reader of standard output has gone: end by SIGPIPE, as a pipeline
  // expects.  `exit_status` applies only if the signal cannot end the process.
  bool by_sigpipe = false;

  static RunEnding Exit(int status) { return {status, false}; }
  static RunEnding Sigpipe() { return {1, true}; }
  friend bool operator==(const RunEnding&, const RunEnding&) = default;
};

// Success, or why the run cannot go on as it should.
class [[nodiscard]] Status {
 public:
  // Success: the run goes on.
  Status() = default;
  // The run ends with status 1, after `message` as one line on standard
  // error: a result that is not what it should be must not pass for one.
  static Status Failure(std::string message) { return Status(Kind::kFailure, std::move(message)); }
  // The reader of standard output has gone: the run ends by SIGPIPE.
  static Status ReaderGone() { return Status(Kind::kReaderGone, {}); }

  bool ok() const { return kind_ == Kind::kOk; }
  // The line for standard error, without its line feed; empty but for a
  // Failure().
  const std::string& message() const { return message_; }
  RunEnding ending() const {
    switch (kind_) {
      case Kind::kOk:
        return RunEnding::Exit(0);
      case Kind::kFailure:
        return RunEnding::Exit(1);
      case Kind::kReaderGone:
        return RunEnding::Sigpipe();
    }
    return RunEnding::Exit(1);
  }

 private:
  enum class Kind : std::uint8_t { kOk, kFailure, kReaderGone };
  Status(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  Kind kind_ = Kind::kOk;
  std::string message_;
};

// A value, or the failed Status that stands in its place.
template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  // Made from a success, it would hold neither a value nor a failure, and
  // its caller would hand on a success with nothing: that stops the program
  // at once, in every build.
  Expected(Status failure) : failure_(std::move(failure)) {
    if (failure_.ok()) std::abort();
  }

  bool ok() const { return value_.has_value(); }
  // The value; asked of a failure, it stops the program, in every build,
  // rather than hand on a value that is not there.
  T& operator*() { return Checked(value_); }
  const T& operator*() const { return Checked(value_); }
  T* operator->() { return &Checked(value_); }
  const T* operator->() const { return &Checked(value_); }
  // Why there is no value; asked of a value, it stops the program, since the
  // caller would hand on a success in place of a failure.
  Status TakeStatus() {
    if (ok()) std::abort();
    return std::move(failure_);
  }

 private:
  template <typename Optional>
  static auto& Checked(Optional& value) {
    if (!value.has_value()) std::abort();
    return *value;
  }

  std::optional<T> value_;
  Status failure_;
};

// Whether a step failed for want of descriptors or memory rather than
// because of the file.
inline bool IsResourceExhaustion(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// The steps of the run on one file or directory.
enum class FileStep : std::uint8_t { kOpen, kList, kExamine, kRead };

// The one rule for a step on a file that failed with `error` (0: it did not):
// the file is passed over, a success, unless descriptors or memory ran out;
// then passing it over would leave a result that looks whole, so the run ends
// with "cannot <open|list|examine|read> <path>: <reason>".
Status PassOverUnlessExhausted(FileStep step, std::string_view path, int error);

}  // namespace sumbox

#endif  // SUMBOX_STATUS_STATUS_H_
