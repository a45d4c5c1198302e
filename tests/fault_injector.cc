/*
 * Implements the record that WithFaults drives for each intercepted call: Begin logs an Attempt,
 * counts it against every matching fault and picks the first one that acts. Failure and Shortened
 * then turn that fault into an error or a smaller count, and End fills in the result. All three
 * write to the entry Begin just logged through current_, so they must follow it before the next
 * Begin. Opened, StreamOpened, Closed and StreamClosed track which descriptors and streams are
 * still open, so Unclosed can report leaks and wrong closes. EverySplit, ReadsOf and MadeAgain
 * build faults and checks for tests.
 */
#include "fault_injector.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace sumbox::test {
namespace {

// Whether an attempt numbered `seen` among those `fault` matches is one it
// acts on.
bool ActsOn(const Fault& fault, int seen) {
  // `seen` counts from 1, so no attempt before `at` is ever acted on.
  if (seen < fault.at) return false;
  const int from_at = seen - fault.at;
  // Without a period the fault acts on a run of attempts: at 2 and times 3 acts on seen 2, 3 and
  // 4, while kEvery keeps the test true from `at` on.
  if (fault.period <= 0) return from_at < fault.times;
  // With period 3, at 2 and times 2, it acts on seen 2 (0 / 3 = 0) and 5 (3 / 3 = 1) but not 8,
  // since 6 / 3 = 2 is not below 2.
  return from_at % fault.period == 0 && from_at / fault.period < fault.times;
}

// Inject uses this to reject faults on these two calls that fail or cut short, since they can only
// be logged.
bool CanFail(Call call) { return call != Call::kClose && call != Call::kCloseDirectory; }

}  // namespace

std::string_view CallName(Call call) {
  switch (call) {
    case Call::kOpen:
      return "open";
    case Call::kRead:
      return "read";
    case Call::kWrite:
      return "write";
    case Call::kClose:
      return "close";
    case Call::kFstat:
      return "fstat";
    case Call::kStat:
      return "stat";
    case Call::kLstat:
      return "lstat";
    case Call::kLinkat:
      return "linkat";
    case Call::kGetcwd:
      return "getcwd";
    case Call::kReadlink:
      return "readlink";
    case Call::kSysctl:
      return "sysctl";
    case Call::kFadvise:
      return "fadvise";
    case Call::kPoll:
      return "poll";
    case Call::kOpenDirectory:
      return "fdopendir";
    case Call::kReadDirectory:
      return "readdir";
    case Call::kCloseDirectory:
      return "closedir";
  }
  return "?";
}

FaultId FaultRecord::Inject(Fault fault) {
  // Each way of acting adds 1, so a fault that sets both an error and short_to gives 2. The EXPECT
  // reports it, but the fault is still added.
  const int acts = (fault.error != 0) + fault.short_to.has_value() + (fault.revents != 0);
  EXPECT_LE(acts, 1) << CallName(fault.call) << ": a fault acts in one way";
  EXPECT_TRUE(CanFail(fault.call) || acts == 0) << CallName(fault.call) << " cannot fail";
  EXPECT_TRUE(!fault.short_to || fault.call == Call::kRead || fault.call == Call::kWrite)
      << CallName(fault.call) << ": only reads and writes are cut short";
  EXPECT_TRUE(fault.revents == 0 || fault.call == Call::kPoll) << CallName(fault.call);
  faults_.push_back({std::move(fault)});
  // The id is the fault's index, and faults are never removed, so it stays valid for Seen,
  // Injected and LastActed.
  return faults_.size() - 1;
}

std::vector<Attempt> FaultRecord::AttemptsOf(Call call) const {
  std::vector<Attempt> of;
  for (const Attempt& attempt : log_) {
    if (attempt.call == call) of.push_back(attempt);
  }
  return of;
}

int FaultRecord::Attempts(Call call) const {
  return static_cast<int>(
      std::count_if(log_.begin(), log_.end(), [&](const Attempt& a) { return a.call == call; }));
}

std::vector<std::size_t> FaultRecord::ReadSizes(const std::string& path) const {
  std::vector<std::size_t> sizes;
  for (const Attempt& attempt : log_) {
    // The read's path is the text PathOf gave when the read began, compared exactly and not
    // resolved.
    if (attempt.call == Call::kRead && attempt.path == path) sizes.push_back(attempt.count);
  }
  return sizes;
}

std::string FaultRecord::Unclosed() const {
  std::string left;
  for (const auto& [fd, path] : open_) {
    left += "descriptor " + std::to_string(fd) + " on '" + path + "' left open; ";
  }
  for (const auto& [dir, stream] : streams_) left += "stream on '" + stream.path + "' left open; ";
  for (const std::string& wrong : wrong_closes_) left += wrong + "; ";
  return left;
}

// `path` made absolute and its symbolic links followed, as far as it exists.
const std::string& FaultRecord::Resolved(const std::string& path) const {
  // Each text is resolved only once, so a later change on disk, such as one made by a `before`,
  // does not change how it matches.
  const auto known = resolved_.find(path);
  if (known != resolved_.end()) return known->second;
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  // When weakly_canonical fails, the text stands as given. The returned reference stays valid
  // because std::map never moves its entries.
  return resolved_[path] = error ? path : resolved.string();
}

bool FaultRecord::Matches(const Armed& armed, const Attempt& attempt) const {
  const Fault& fault = armed.fault;
  if (fault.call != attempt.call) return false;
  if (fault.fd >= 0 && fault.fd != attempt.fd) return false;
  // An empty fault path matches any attempt. An identical text matches without a filesystem
  // lookup.
  if (fault.path.empty() || fault.path == attempt.path) return true;
  if (attempt.path.empty()) return false;
  return Resolved(fault.path) == Resolved(attempt.path);
}

const Fault* FaultRecord::Begin(Attempt attempt) {
  const Fault* acting = nullptr;
  // Every matching fault counts the attempt, but only the first can act. With read faults at 1 and
  // at 2, the first acts on read 1 and the second on read 2. A later fault whose turn falls on an
  // attempt already taken does not act then.
  for (Armed& armed : faults_) {
    if (!Matches(armed, attempt)) continue;
    ++armed.seen;
    if (acting == nullptr && ActsOn(armed.fault, armed.seen)) {
      acting = &armed.fault;
      ++armed.acted;
      armed.last_acted = armed.seen;
    }
  }
  // current_ is set before the push, so it is the index of the new entry.
  current_ = log_.size();
  log_.push_back(std::move(attempt));
  // `before` runs after the attempt is logged, so if it throws, the log still holds the attempt,
  // with error 0.
  if (acting != nullptr && acting->before) acting->before();
  return acting;
}

int FaultRecord::Failure(const Fault* fault) {
  if (fault == nullptr || fault->error == 0) return 0;
  Attempt& attempt = log_[current_];
  // The wrapper returns at once on an error without calling End, so the error is stored here.
  attempt.error = fault->error;
  attempt.injected = true;
  return fault->error;
}

std::size_t FaultRecord::Shortened(const Fault* fault, std::size_t count) {
  if (fault == nullptr || !fault->short_to) return count;
  log_[current_].injected = true;
  // A count of 4096 cut to 1 gives 1. A short_to above the count leaves it as it is, though the
  // attempt is still marked injected.
  return std::min(count, *fault->short_to);
}

void FaultRecord::End(int error, std::size_t done, const void* buf) {
  Attempt& attempt = log_[current_];
  attempt.error = error;
  attempt.done = done;
  if (keep_bytes && buf != nullptr) attempt.bytes.assign(static_cast<const char*>(buf), done);
}

std::string FaultRecord::SysctlName(const int* name, unsigned length) {
  std::string joined;
  for (unsigned i = 0; i < length; ++i) {
    if (i > 0) joined += '.';
    // A name {1, 14} becomes "1.14".
    joined += std::to_string(name[i]);
  }
  return joined;
}

std::string FaultRecord::PathOf(int fd) const {
  const auto it = open_.find(fd);
  // A descriptor not opened through the record, such as standard input, has no path.
  return it == open_.end() ? std::string() : it->second;
}

std::string FaultRecord::PathOf(DIR* dir) const {
  const auto it = streams_.find(dir);
  return it == streams_.end() ? std::string() : it->second.path;
}

void FaultRecord::Opened(int fd, const char* path) {
  log_[current_].fd = fd;
  open_[fd] = path;
  ++descriptors_opened_;
}

void FaultRecord::StreamOpened(DIR* dir, int fd) {
  // The stream takes the descriptor over: closing it closes the descriptor.
  const auto it = open_.find(fd);
  streams_[dir] = {fd, it == open_.end() ? std::string() : it->second};
  // The stream now owns the descriptor, so a later Close of it counts as a wrong close, and
  // StreamClosed counts it as closed.
  if (it != open_.end()) open_.erase(it);
  ++streams_opened_;
}

void FaultRecord::Closed(int fd) {
  const auto it = open_.find(fd);
  if (it != open_.end()) {
    open_.erase(it);
    ++descriptors_closed_;
    return;
  }
  // Separates closing a descriptor that a stream owns from closing one that was never opened.
  const bool owned = std::any_of(streams_.begin(), streams_.end(),
                                 [&](const auto& s) { return s.second.fd == fd; });
  wrong_closes_.push_back("descriptor " + std::to_string(fd) +
                          (owned ? " closed, though a stream owns it" : " closed, not open"));
}

void FaultRecord::StreamClosed(DIR* dir) {
  const auto it = streams_.find(dir);
  if (it == streams_.end()) {
    wrong_closes_.emplace_back("a stream closed that was not open");
    return;
  }
  streams_.erase(it);
  ++streams_closed_;
  ++descriptors_closed_;
}

std::vector<std::vector<std::size_t>> EverySplit(std::size_t size) {
  std::vector<std::vector<std::size_t>> splits;
  // A size of 0 gives no splits at all, not one empty split.
  if (size == 0) return splits;
  // A cut after byte i + 1 for each bit i of `cuts` set.
  for (unsigned long cuts = 0; cuts < 1UL << (size - 1); ++cuts) {
    std::vector<std::size_t>& pieces = splits.emplace_back();
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // The last byte always ends a piece. For size 3, cuts 0 gives {3}, 1 gives {1, 2}, 2 gives
      // {2, 1} and 3 gives {1, 1, 1}.
      if (i + 1 == size || (cuts >> i & 1) != 0) {
        pieces.push_back(i + 1 - start);
        start = i + 1;
      }
    }
  }
  return splits;
}

std::vector<Fault> ReadsOf(const std::vector<std::size_t>& pieces, const Fault& aim) {
  std::vector<Fault> faults;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Fault& fault = faults.emplace_back(aim);
    fault.call = Call::kRead;
    // The pieces go to consecutive matching reads: {2, 1} at 1 cuts read 1 to 2 bytes and read 2
    // to 1, and later reads are not cut.
    fault.at = aim.at + static_cast<int>(i);
    fault.short_to = pieces[i];
  }
  return faults;
}

testing::AssertionResult MadeAgain(const FaultRecord& system, FaultId fault, int times) {
  if (system.Injected(fault) != times) {
    return testing::AssertionFailure()
           << "the fault acted " << system.Injected(fault) << " times, not " << times;
  }
  // The call was made again only if the fault saw a matching attempt after the last one it acted
  // on. With times 1 at 1, seen 2 passes and seen 1 fails.
  if (system.Seen(fault) <= system.LastActed(fault)) {
    return testing::AssertionFailure()
           << "the call was not made again after attempt " << system.LastActed(fault);
  }
  return testing::AssertionSuccess();
}

}  // namespace sumbox::test
