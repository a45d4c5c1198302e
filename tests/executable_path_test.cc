#include "system/executable_path.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fake_system.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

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
  FakeSystem system;
  for (const auto& c : cases) {
    system.executable_path = c.recorded;
    EXPECT_EQ(ExecutablePath(system), c.path) << c.recorded;
  }
  // When the existence of the marked name cannot be told, the path stays.
  class LstatFails : public FakeSystem {
    int RawLstat(const char*, struct stat*) override {
      errno = EACCES;
      return -1;
    }
  } unexaminable;
  const std::string marked = dir.Path("gone/md5sum (deleted)");
  unexaminable.executable_path = marked;
  EXPECT_EQ(ExecutablePath(unexaminable), marked);
}

TEST(ExecutablePathTest, PathsNearAndPastFourKibibytesAreReadWhole) {
  for (const std::size_t length : {4095, 4096, 4097, 8192, 9000}) {
    std::string recorded(length, 'd');
    recorded[0] = '/';
    // As readlink does: at most `size` bytes, no terminating NUL.
    class CountedReadlink : public FakeSystem {
     public:
      int queries = 0;

     protected:
      ssize_t RawReadlink(const char* path, char* buf, std::size_t size) override {
        ++queries;
        return FakeSystem::RawReadlink(path, buf, size);
      }
    } system;
    system.executable_path = recorded;
    EXPECT_EQ(ExecutablePath(system), recorded) << length;
    EXPECT_EQ(system.queries, length < 4096 ? 1 : length < 8192 ? 2 : 3) << length;
  }
}
#endif

// Answers every sysctl call through `answer`.
class AnsweringSysctl : public FakeSystem {
 public:
  using Answer =
      std::function<int(const int* name, unsigned name_length, void* old, std::size_t* old_length)>;
  explicit AnsweringSysctl(Answer answer) : answer_(std::move(answer)) {}

 protected:
  int RawSysctl(const int* name, unsigned name_length, void* old,
                std::size_t* old_length) override {
    return answer_(name, name_length, old, old_length);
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
  const auto failing = [](bool on_second, int error) -> Answer {
    return [=](const SysctlCall& call, char* old, std::size_t* length) {
      if (call.with_buffer == on_second) {
        errno = error;
        return -1;
      }
      (void)old;
      *length = 16;
      return 0;
    };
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
    std::string path;
  } cases[] = {
      {"the path and its NUL", whole, path},
      {"the first call fails", failing(false, EPERM), ""},
      {"the second call fails", failing(true, EINVAL), ""},
      {"the path grew in between", failing(true, ENOMEM), ""},
      {"a length of 0", telling(0, ""), ""},
      {"a length of 1: an empty path", telling(1, std::string(1, '\0')), ""},
      {"an answer of 1", telling(16, std::string(1, '\0')), ""},
      {"no NUL at the end", telling(4, "/abc"), ""},
      {"a NUL inside", telling(6, std::string("/a\0b\0", 5)), ""},
      {"the path shrank in between", telling(16, std::string("/bin/md5\0", 9)), "/bin/md5"},
  };
  for (const auto query :
       {ExecutablePathQuery::kNetBsdSysctl, ExecutablePathQuery::kFreeBsdSysctl}) {
    const bool netbsd = query == ExecutablePathQuery::kNetBsdSysctl;
    // CTL_KERN, then KERN_PROC_ARGS, -1, KERN_PROC_PATHNAME on NetBSD and
    // KERN_PROC, KERN_PROC_PATHNAME, -1 on FreeBSD.
    const std::vector<int> name =
        netbsd ? std::vector<int>{1, 48, -1, 5} : std::vector<int>{1, 14, 12, -1};
    for (const auto& c : cases) {
      std::vector<SysctlCall> calls;
      AnsweringSysctl system(
          [&](const int* asked, unsigned length, void* old, std::size_t* old_length) {
            EXPECT_EQ(std::vector<int>(asked, asked + length), name) << c.what;
            calls.push_back({old != nullptr, old != nullptr ? *old_length : 0});
            return c.answer(calls.back(), static_cast<char*>(old), old_length);
          });
      EXPECT_EQ(ExecutablePath(system, query), c.path) << c.what << (netbsd ? " (NetBSD)" : "");
      ASSERT_FALSE(calls.empty()) << c.what;
      EXPECT_FALSE(calls[0].with_buffer) << c.what;  // the length first
      EXPECT_LE(calls.size(), 2u) << c.what;         // and never asked again
      EXPECT_TRUE(calls.size() < 2 || calls[1].with_buffer) << c.what;
    }
  }
}

}  // namespace
}  // namespace sumbox::test
