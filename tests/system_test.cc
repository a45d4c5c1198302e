// What the System interface itself promises its callers, whatever the calls
// beneath it do: a result is a value or a failure with an error number, an
// interrupted call is made again, and a descriptor left non-blocking is waited
// on, once for each time it would block, through interruptions, with a
// writer's error left to the write.
#include "system/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "fault_injector.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

// A result in the wrong state would hand on what is not there: the value of
// a call that failed, or a failure that says no error.  Each stops the
// program.
TEST(CallResultDeathTest, EachAccessInTheWrongStateStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ (void)CallResult<int>(CallError{EIO}).value(); }, "");
  EXPECT_DEATH({ (void)CallResult<struct stat>(CallError{ENOENT}).value(); }, "");
  EXPECT_DEATH({ (void)CallResult<int>(CallError{0}); }, "");
  EXPECT_DEATH({ (void)CallResult<void>(CallError{0}); }, "");
}

// Every call that a signal can interrupt is made again, as often as it is
// interrupted, and gives what it gives uninterrupted: one row a call.
TEST(SystemTest, EveryInterruptedCallIsMadeAgainAndGivesWhatItWouldHave) {
  TempDir dir;
  dir.WriteFile("f", "abc");
  dir.MakeDir("d");
  const std::string f = dir.Path("f"), d = dir.Path("d");
  // Opens a directory stream on d through `s`, gives it to `use` and closes
  // it: the error of the opening that failed, else what `use` returns.
  const auto with_stream = [&](System& s, const std::function<int(DIR*)>& use) {
    const CallResult<int> fd = s.Open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!fd.ok()) return fd.error();
    const CallResult<DIR*> stream = s.OpenDirectory(fd.value());
    if (!stream.ok()) {
      s.Close(fd.value());
      return stream.error();
    }
    const int error = use(stream.value());
    s.CloseDirectory(stream.value());
    return error;
  };
  // Each makes its call and returns its error (0 for a success).
  using Make = std::function<int(System&)>;
  const struct {
    Call call;
    Make make;
  } cases[] = {
      {Call::kOpen,
       [&](System& s) {
         const CallResult<int> fd = s.Open(f.c_str(), O_RDONLY | O_CLOEXEC);
         if (fd.ok()) s.Close(fd.value());
         return fd.error();
       }},
      {Call::kRead,
       [&](System& s) {
         const Descriptor in = OpenForReading(f);
         char buf[8];
         const CallResult<std::size_t> n = s.Read(in.get(), buf, sizeof buf);
         return n.ok() && n.value() == 3 ? 0 : EIO;
       }},
      {Call::kWrite,
       [](System& s) {
         const CallResult<std::size_t> n = s.Write(STDOUT_FILENO, "abc", 3);
         return n.ok() && n.value() == 3 ? 0 : EIO;
       }},
      {Call::kFstat,
       [&](System& s) {
         const Descriptor in = OpenForReading(f);
         const CallResult<struct stat> st = s.Fstat(in.get());
         return st.ok() && st.value().st_size == 3 ? 0 : EIO;
       }},
      {Call::kStat, [&](System& s) { return s.Stat(d.c_str()).error(); }},
      {Call::kLstat, [&](System& s) { return s.Lstat(f.c_str()).error(); }},
      {Call::kLinkat,
       [&](System& s) {
         const std::string link = dir.Path("link");
         ::unlink(link.c_str());
         return s.Linkat(AT_FDCWD, f.c_str(), AT_FDCWD, link.c_str(), 0).error();
       }},
      {Call::kGetcwd,
       [](System& s) {
         char buf[4096];
         return s.Getcwd(buf, sizeof buf).error();
       }},
      {Call::kReadlink,
       [](System& s) {
         char buf[4096];
         return s.Readlink("/proc/self/exe", buf, sizeof buf).error();
       }},
      {Call::kSysctl,
       [](System& s) {
         const int name[4] = {1, 14, 12, -1};
         std::size_t length = 0;
         return s.Sysctl(name, 4, nullptr, &length).error();  // ENOSYS where there is none
       }},
      {Call::kFadvise,
       [&](System& s) {
         const Descriptor in = OpenForReading(f);
         return s.Fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL).error();
       }},
      {Call::kOpenDirectory, [&](System& s) { return with_stream(s, [](DIR*) { return 0; }); }},
      {Call::kReadDirectory,
       [&](System& s) {
         return with_stream(s, [&](DIR* stream) {
           int entries = 0;
           for (;;) {
             const CallResult<const dirent*> entry = s.ReadDirectory(stream);
             if (!entry.ok() || entry.value() == nullptr) break;
             ++entries;
           }
           return entries == 2 ? 0 : EIO;  // "." and ".."
         });
       }},
  };
  for (const auto& c : cases) {
    FaultInjector clean;
    const int uninterrupted = c.make(clean);
    FaultInjector system;
    const FaultId fault = system.Inject({.call = c.call, .error = EINTR, .times = 2});
    EXPECT_EQ(c.make(system), uninterrupted) << CallName(c.call);
    EXPECT_TRUE(MadeAgain(system, fault, 2)) << CallName(c.call);
    EXPECT_EQ(system.Unclosed(), "") << CallName(c.call);
  }
}

// The calls in `system`'s log, by name, each failed one with its error.
std::vector<std::string> Calls(const FaultRecord& system) {
  std::vector<std::string> calls;
  for (const Attempt& attempt : system.log()) {
    std::string call(CallName(attempt.call));
    if (attempt.error != 0) {
      call += ' ';
      call += std::to_string(attempt.error);
    }
    calls.push_back(call);
  }
  return calls;
}

// Reads "abc" from a pipe, or writes it to standard output, through
// `system`: the read or write the test makes.
struct Transfer {
  bool reads;
  std::string Name() const { return reads ? "read" : "write"; }
  Call call() const { return reads ? Call::kRead : Call::kWrite; }
  CallResult<std::size_t> Make(FaultInjector& system, std::string* data) const {
    if (!reads) return system.Write(STDOUT_FILENO, "abc", 3);
    const Descriptor in = PipeHolding("abc");
    char buf[8];
    const CallResult<std::size_t> read = system.Read(in.get(), buf, sizeof buf);
    if (read.ok()) data->assign(buf, read.value());
    return read;
  }
};
constexpr Transfer kTransfers[] = {{true}, {false}};

// A descriptor that would block is waited on once before the next attempt,
// never tried again at once.
TEST(SystemTest, EachAttemptThatWouldBlockIsWaitedForOnceBeforeTheNext) {
  for (const Transfer& t : kTransfers) {
    FaultInjector system;
    system.Inject({.call = t.call(), .error = EAGAIN, .times = 3});
    std::string data;
    const CallResult<std::size_t> done = t.Make(system, &data);
    EXPECT_TRUE(done.ok()) << t.Name();
    EXPECT_EQ(done.value(), 3u) << t.Name();
    EXPECT_EQ(t.reads ? data : system.stdout_text, "abc") << t.Name();
    const std::string blocked = t.Name() + " " + std::to_string(EAGAIN);
    EXPECT_EQ(Calls(system), (std::vector<std::string>{blocked, "poll", blocked, "poll", blocked,
                                                       "poll", t.Name()}));
  }
}

// An interrupted wait is waited again: the data still comes.
TEST(SystemTest, AnInterruptedWaitIsMadeAgain) {
  for (const Transfer& t : kTransfers) {
    FaultInjector system;
    system.Inject({.call = t.call(), .error = EAGAIN});
    const FaultId poll = system.Inject({.call = Call::kPoll, .error = EINTR, .times = 2});
    std::string data;
    const CallResult<std::size_t> done = t.Make(system, &data);
    EXPECT_TRUE(done.ok()) << t.Name() << ": " << done.error();
    EXPECT_EQ(done.value(), 3u) << t.Name();
    EXPECT_EQ(t.reads ? data : system.stdout_text, "abc") << t.Name();
    EXPECT_TRUE(MadeAgain(system, poll, 2)) << t.Name();
    EXPECT_EQ(system.Attempts(t.call()), 2) << t.Name();
  }
}

// What a wait that reports an error leads to.  A reader's error, or a
// descriptor that is no longer one, would only fail the read again: the read
// fails as it did.  A writer's error means the reader has gone, which only
// the write itself reports as such (EPIPE).
TEST(SystemTest, AReadersErrorEndsTheWaitAndAWritersIsLeftToTheWrite) {
  const struct {
    bool reads;
    short revents;
    int then;   // what the next attempt, if made, fails with
    int error;  // what the call gives
    int attempts;
  } cases[] = {
      {true, POLLERR, EIO, EAGAIN, 1},
      {true, POLLNVAL, EBADF, EAGAIN, 1},
      {false, POLLERR, EPIPE, EPIPE, 2},
      {false, POLLNVAL, EBADF, EBADF, 2},
  };
  for (const auto& c : cases) {
    const Transfer t{c.reads};
    FaultInjector system;
    system.Inject({.call = t.call(), .error = EAGAIN});
    system.Inject({.call = Call::kPoll, .revents = c.revents});
    system.Inject({.call = t.call(), .error = c.then, .at = 2});
    std::string data;
    const CallResult<std::size_t> done = t.Make(system, &data);
    const std::string label = t.Name() + " " + std::to_string(c.revents);
    EXPECT_EQ(done.error(), c.error) << label;
    EXPECT_EQ(system.Attempts(t.call()), c.attempts) << label;
    EXPECT_EQ(system.Attempts(Call::kPoll), 1) << label;
    EXPECT_EQ(data + system.stdout_text, "") << label;
  }
}

// Waiting that cannot be done is no wait: the call fails as it would have.
TEST(SystemTest, AWaitThatFailsEndsTheCallWithItsOwnError) {
  for (const Transfer& t : kTransfers) {
    FaultInjector system;
    system.Inject({.call = t.call(), .error = EAGAIN});
    system.Inject({.call = Call::kPoll, .error = ENOMEM});
    std::string data;
    EXPECT_EQ(t.Make(system, &data).error(), EAGAIN) << t.Name();
    EXPECT_EQ(system.Attempts(t.call()), 1) << t.Name();
    EXPECT_EQ(system.Attempts(Call::kPoll), 1) << t.Name();
  }
}

}  // namespace
}  // namespace sumbox::test
