// In-process runs in which one read of a directory, or one status query,
// fails: a directory whose listing fails contributes no paths, a status
// query that fails skips its one file, and running out ends the run.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "digesting/message_digest.h"
#include "fake_system.h"
#include "run/run.h"
#include "temp_dir.h"
#include "test_values.h"
#include "text/path_clean.h"

namespace sumbox::test {
namespace {

using Names = std::vector<std::string>;

// The attempt of a call that fails, counted on its target alone.
struct Fault {
  enum class Call { kOpenDirectory, kReadDirectory, kFstat, kLstat };
  Call call;
  const char* target;  // below the test's directory; "" is the directory itself
  int at;              // the attempt, from 1
  int error;
};

// A system that fails the one attempt of `fault`, which it finds by the
// path each descriptor and directory stream was opened by.
class FaultySystem : public FakeSystem {
 public:
  FaultySystem(const Fault& fault, std::string target)
      : fault_(fault), target_(std::move(target)) {}

  int attempts() const { return attempts_; }

 protected:
  int RawOpen(const char* path, int flags) override {
    const int fd = RealSystem::RawOpen(path, flags);
    if (fd >= 0) opened_[fd] = path;
    return fd;
  }
  DIR* RawOpenDirectory(int fd) override {
    if (Fails(Fault::Call::kOpenDirectory, opened_[fd])) return nullptr;
    DIR* dir = RealSystem::RawOpenDirectory(fd);
    if (dir != nullptr) streams_[dir] = opened_[fd];
    return dir;
  }
  dirent* RawReadDirectory(DIR* dir) override {
    return Fails(Fault::Call::kReadDirectory, streams_[dir]) ? nullptr
                                                             : RealSystem::RawReadDirectory(dir);
  }
  int RawFstat(int fd, struct stat* st) override {
    return Fails(Fault::Call::kFstat, opened_[fd]) ? -1 : RealSystem::RawFstat(fd, st);
  }
  int RawLstat(const char* path, struct stat* st) override {
    return Fails(Fault::Call::kLstat, path) ? -1 : RealSystem::RawLstat(path, st);
  }

 private:
  bool Fails(Fault::Call call, const std::string& path) {
    if (call != fault_.call || path != target_ || ++attempts_ != fault_.at) return false;
    errno = fault_.error;
    return true;
  }

  Fault fault_;
  std::string target_;
  int attempts_ = 0;  // of the faulty call on its target
  std::map<int, std::string> opened_;
  std::map<DIR*, std::string> streams_;
};

TEST(ListingAndStatusFaultsTest, AFailedListingGivesNoPathsAndRunningOutEndsTheRun) {
  TempDir dir;
  // Each file holds its own name.  Listing big takes eight reads: five names,
  // "." and "..", then the end; small four names and the end, the top five
  // and the end.  A fault at the last name comes after at least one directory
  // was handed on, whatever the order.
  for (const char* name :
       {"a", "big/b1", "big/b2", "big/b3", "big/b4", "big/b5", "small/s1", "small/s2"}) {
    dir.WriteFile(name, name);
  }
  const std::string root = CleanPath(dir.path());
  const auto path = [&](const std::string& name) {
    return name.empty() ? root : root + "/" + name;
  };
  const Names big = {"big/b1", "big/b2", "big/b3", "big/b4", "big/b5"};
  const Names big_and_a = {"a", "big/b1", "big/b2", "big/b3", "big/b4", "big/b5"};
  const std::string no_memory = std::strerror(ENOMEM);

  using Call = Fault::Call;
  const struct {
    const char* label;
    Names operands;
    Fault fault;
    Names printed;
    std::string message;  // the run's failure, or "" when it succeeds
  } cases[] = {
      {"listing fails part-way", {"big/*", "a"}, {Call::kReadDirectory, "big", 5, EIO}, {"a"}, ""},
      {"listing fails at its first read",
       {"big/*", "a"},
       {Call::kReadDirectory, "big", 1, EBADF},
       {"a"},
       ""},
      {"listing fails in place of its end",
       {"big/*", "a"},
       {Call::kReadDirectory, "big", 8, EIO},
       {"a"},
       ""},
      {"the last level's listing fails",
       {"*/*"},
       {Call::kReadDirectory, "small", 4, EOVERFLOW},
       big,
       ""},
      {"an inner level's listing fails",
       {"*/*", "a"},
       {Call::kReadDirectory, "", 5, EIO},
       {"a"},
       ""},
      {"listing runs out",
       {"big/*", "a"},
       {Call::kReadDirectory, "big", 5, ENOMEM},
       {},
       "cannot list " + path("big") + ": " + no_memory},
      {"listing interrupted",
       {"big/*", "a"},
       {Call::kReadDirectory, "big", 2, EINTR},
       big_and_a,
       ""},
      {"directory stream interrupted",
       {"big/*", "a"},
       {Call::kOpenDirectory, "big", 1, EINTR},
       big_and_a,
       ""},
      {"file status runs out",
       {"big/*", "a"},
       {Call::kFstat, "big/b3", 1, ENOMEM},
       {"a", "big/b1", "big/b2"},
       "cannot examine " + path("big/b3") + ": " + no_memory},
      {"file status fails",
       {"big/*", "a"},
       {Call::kFstat, "big/b3", 1, EIO},
       {"a", "big/b1", "big/b2", "big/b4", "big/b5"},
       ""},
      {"file status interrupted",
       {"big/*", "a"},
       {Call::kFstat, "big/b3", 1, EINTR},
       big_and_a,
       ""},
      {"operand status runs out",
       {"big/*", "a"},
       {Call::kLstat, "a", 1, ENOMEM},
       {},
       "cannot examine " + path("a") + ": " + no_memory},
      {"operand status fails", {"big/*", "a"}, {Call::kLstat, "a", 1, EACCES}, big, ""},
  };
  for (const auto& c : cases) {
    FaultySystem system(c.fault, path(c.fault.target));
    ParsedOptions options;
    options.operands = {"sha256sum"};  // the test binary's own name is no command name
    for (const std::string& operand : c.operands) options.operands.push_back(path(operand));
    Output out(system);
    const Status status = RunMode(system, out, options);

    std::string expected;
    for (const std::string& name : c.printed) {
      expected += *ComputeHexDigest(Algorithm::kSha256, name) + "  " + path(name) + "\n";
    }
    EXPECT_GE(system.attempts(), c.fault.at) << c.label << ": the fault was not reached";
    EXPECT_EQ(system.stdout_text, expected) << c.label;
    EXPECT_EQ(status.message(), c.message) << c.label;
    EXPECT_EQ(status.ending(), RunEnding::Exit(c.message.empty() ? 0 : 1)) << c.label;
  }
}

}  // namespace
}  // namespace sumbox::test
