#include "system/executable_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_system.h"
#include "fault_injector.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

// A system that records `recorded` as the running executable's path, as
// Linux gives it through /proc/self/exe and the BSDs through sysctl: the
// queries' own calls, answered.
class RecordedPath : public FakeSystem {
 public:
  std::optional<std::string> recorded;

 protected:
  // As readlink: at most `size` bytes, no terminating NUL.
  CallResult<std::size_t> RawReadlink(const char* path, char* buf, std::size_t size) override {
    if (!recorded || std::string_view(path) != kProcSelfExe) {
      return RealSystem::RawReadlink(path, buf, size);
    }
    const std::size_t n = std::min(size, recorded->size());
    std::memcpy(buf, recorded->data(), n);
    return n;
  }
  // As the BSDs answer: the length with its NUL when asked without a buffer,
  // else the path and its NUL, or ENOMEM when the buffer is too small.
  CallResult<void> RawSysctl(const int* name, unsigned name_length, void* old,
                             std::size_t* old_length) override {
    if (!recorded) return RealSystem::RawSysctl(name, name_length, old, old_length);
    const std::size_t needed = recorded->size() + 1;
    if (old != nullptr) {
      if (*old_length < needed) return CallError{ENOMEM};
      std::memcpy(old, recorded->c_str(), needed);
    }
    *old_length = needed;
    return {};
  }
};

#if defined(__linux__)
TEST(ExecutablePathTest, DeletedMarkerDroppedUnlessSuchAnEntryExists) {
  TempDir dir;
  dir.WriteFile("md5sum (deleted)", "a file really named so");
  const struct {
    std::string recorded;
    std::string path;
  } cases[] = {
      {dir.Path("gone/md5sum (deleted)"), dir.Path("gone/md5sum")},
      {dir.Path("md5sum (deleted)"), dir.Path("md5sum (deleted)")},  // that entry exists
      {dir.Path("md5sum"), dir.Path("md5sum")},
      {dir.Path("gone/md5sum(deleted)"), dir.Path("gone/md5sum(deleted)")},
      {" (deleted)", " (deleted)"},  // nothing would be left
      {"", ""},
  };
  RecordedPath system;
  for (const auto& c : cases) {
    system.recorded = c.recorded;
    EXPECT_EQ(QueryExecutablePath(system), c.path) << c.recorded;
  }
  // When the existence of the marked name cannot be told, the path stays.
  WithFaults<RecordedPath> unexaminable;
  unexaminable.Inject({.call = Call::kLstat, .error = EACCES, .times = kEvery});
  const std::string marked = dir.Path("gone/md5sum (deleted)");
  unexaminable.recorded = marked;
  EXPECT_EQ(QueryExecutablePath(unexaminable), marked);
  EXPECT_EQ(unexaminable.Attempts(Call::kLstat), 1);
}

TEST(ExecutablePathTest, PathsNearAndPastFourKibibytesAreReadWhole) {
  for (const std::size_t length : {4095, 4096, 4097, 8192, 9000}) {
    std::string recorded(length, 'd');
    recorded[0] = '/';
    // As readlink does: at most `size` bytes, no terminating NUL.
    WithFaults<RecordedPath> system;
    system.recorded = recorded;
    EXPECT_EQ(QueryExecutablePath(system), recorded) << length;
    EXPECT_EQ(system.Attempts(Call::kReadlink), length < 4096   ? 1
                                                : length < 8192 ? 2
                                                                : 3)
        << length;
  }
}
#endif

// An interrupted query is made again: argv[0] never stands in for a path
// the system can tell.
TEST(ExecutablePathTest, AnInterruptedQueryIsMadeAgain) {
  const std::string path = "/usr/bin/md5sum";
  const struct {
    ExecutablePathQuery query;
    Call call;
    int at;  // the attempt interrupted, twice
  } cases[] = {
      {ExecutablePathQuery::kProcSelfExe, Call::kReadlink, 1},
      {ExecutablePathQuery::kNetBsdSysctl, Call::kSysctl, 1},  // the length
      {ExecutablePathQuery::kNetBsdSysctl, Call::kSysctl, 2},  // the path
      {ExecutablePathQuery::kFreeBsdSysctl, Call::kSysctl, 1},
      {ExecutablePathQuery::kFreeBsdSysctl, Call::kSysctl, 2},
  };
  for (const auto& c : cases) {
    WithFaults<RecordedPath> system;
    system.recorded = path;
    const FaultId fault = system.Inject({.call = c.call, .error = EINTR, .at = c.at, .times = 2});
    const std::string label = std::string(CallName(c.call)) + " " + std::to_string(c.at);
    EXPECT_EQ(QueryExecutablePath(system, c.query), path) << label;
    EXPECT_TRUE(MadeAgain(system, fault, 2)) << label;
  }
}

// A query that fails tells nothing: no path, never a guess.
TEST(ExecutablePathTest, AFailedQueryGivesNoPath) {
  for (const int error : {ENOENT, ENAMETOOLONG, EACCES}) {
    WithFaults<RecordedPath> system;
    system.recorded = "/usr/bin/md5sum";
    system.Inject({.call = Call::kReadlink, .error = error, .times = kEvery});
    EXPECT_EQ(QueryExecutablePath(system, ExecutablePathQuery::kProcSelfExe), "")
        << std::strerror(error);
    for (const Attempt& readlink : system.AttemptsOf(Call::kReadlink)) {
      EXPECT_EQ(readlink.path, "/proc/self/exe");
    }
  }
  RecordedPath none;
  EXPECT_EQ(QueryExecutablePath(none, ExecutablePathQuery::kNone), "");
}

// Answers every sysctl call through `answer`: a system's answers to the
// queries, faults aside.
class AnsweringSysctl : public FakeSystem {
 public:
  using Answer = std::function<int(void* old, std::size_t* old_length)>;
  explicit AnsweringSysctl(Answer answer) : answer_(std::move(answer)) {}

 protected:
  CallResult<void> RawSysctl(const int*, unsigned, void* old, std::size_t* old_length) override {
    if (const int error = answer_(old, old_length); error != 0) return CallError{error};
    return {};
  }

 private:
  Answer answer_;
};

// The BSDs' two-call protocol, on every system.  `Answer` stands for the
// system: it sees each call and decides what it returns.
struct SysctlCall {
  bool with_buffer;
  std::size_t offered;  // the buffer's size, for a call with one
};

TEST(ExecutablePathTest, BsdQueriesTakeThePathWithoutItsNulAndNothingElse) {
  using Answer = std::function<int(const SysctlCall&, char* old, std::size_t* length)>;
  // What a well-behaved system answers for the path "/usr/bin/md5sum".
  const std::string path = "/usr/bin/md5sum";
  const Answer whole = [&](const SysctlCall& call, char* old, std::size_t* length) {
    if (call.with_buffer) std::memcpy(old, path.c_str(), path.size() + 1);
    *length = path.size() + 1;
    return 0;
  };
  // The well-behaved answers, but for one call, which fails.
  const auto failing = [&](int call, int error) {
    return Fault{.call = Call::kSysctl, .error = error, .at = call};
  };
  const auto telling = [](std::size_t first, std::string second) -> Answer {
    return [=](const SysctlCall& call, char* old, std::size_t* length) {
      if (call.with_buffer) {
        std::memcpy(old, second.data(), std::min(second.size(), call.offered));
        *length = second.size();
      } else {
        *length = first;
      }
      return 0;
    };
  };
  const struct {
    const char* what;
    Answer answer;
    std::optional<Fault> fault;
    std::string path;
  } cases[] = {
      {"the path and its NUL", whole, std::nullopt, path},
      {"the first call fails", whole, failing(1, EPERM), ""},
      {"the second call fails", whole, failing(2, EINVAL), ""},
      {"the path grew in between", whole, failing(2, ENOMEM), ""},
      {"a length of 0", telling(0, ""), std::nullopt, ""},
      {"a length of 1: an empty path", telling(1, std::string(1, '\0')), std::nullopt, ""},
      {"an answer of 1", telling(16, std::string(1, '\0')), std::nullopt, ""},
      {"no NUL at the end", telling(4, "/abc"), std::nullopt, ""},
      {"a NUL inside", telling(6, std::string("/a\0b\0", 5)), std::nullopt, ""},
      {"the path shrank in between", telling(16, std::string("/bin/md5\0", 9)), std::nullopt,
       "/bin/md5"},
  };
  for (const auto query :
       {ExecutablePathQuery::kNetBsdSysctl, ExecutablePathQuery::kFreeBsdSysctl}) {
    const bool netbsd = query == ExecutablePathQuery::kNetBsdSysctl;
    // CTL_KERN, then KERN_PROC_ARGS, -1, KERN_PROC_PATHNAME on NetBSD and
    // KERN_PROC, KERN_PROC_PATHNAME, -1 on FreeBSD.
    const std::string name = netbsd ? "1.48.-1.5" : "1.14.12.-1";
    for (const auto& c : cases) {
      WithFaults<AnsweringSysctl> system([&](void* old, std::size_t* old_length) {
        const SysctlCall call = {old != nullptr, old != nullptr ? *old_length : 0};
        return c.answer(call, static_cast<char*>(old), old_length);
      });
      if (c.fault) system.Inject(*c.fault);
      EXPECT_EQ(QueryExecutablePath(system, query), c.path)
          << c.what << (netbsd ? " (NetBSD)" : "");
      const std::vector<Attempt> calls = system.AttemptsOf(Call::kSysctl);
      for (const Attempt& asked : calls) EXPECT_EQ(asked.path, name) << c.what;
      ASSERT_FALSE(calls.empty()) << c.what;
      EXPECT_FALSE(calls[0].with_buffer) << c.what;  // the length first
      EXPECT_LE(calls.size(), 2u) << c.what;         // and never asked again
      EXPECT_TRUE(calls.size() < 2 || calls[1].with_buffer) << c.what;
    }
  }
}

}  // namespace
}  // namespace sumbox::test
