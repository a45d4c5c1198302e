// Every fault at every point of a run, in-process: each scenario is run once
// clean, to count each call's attempts; then each attempt of each call is
// failed in turn, with each error that call can give there, or cut short.
// Each run must end as the manual says for that error: the call made again
// and the same output; the file, directory, operand or link passed over; or
// the run ended with its one line and status.  Every line printed is a line
// of the clean run, whole, and every descriptor and directory stream opened
// is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "expected_output.h"
#include "fault_injector.h"
#include "run/run.h"
#include "scoped_chdir.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

enum class Mode { kDigest, kInstall, kOther };
enum class Input { kNone, kPipe, kFile };

struct Scenario {
  const char* name;
  Mode mode;
  std::vector<std::string> args;  // after argv[0]
  std::string cwd;                // below the fixture's root
  Input input = Input::kNone;
  bool pwd = false;  // PWD names the current directory
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// argv[0], another command than the executable's name chooses: a run that
// cannot tell the executable's path takes this one.
constexpr const char* kArgvZero = "md5sum";
// The directory -install is given.
constexpr const char* kBin = "bin";
// What standard input holds: white space at both ends, and inside.
constexpr std::string_view kStandardInput =
    "  \xE3\x80\x80"
    "abc \xC2\xA0"
    "def\n\t";
// Larger than the size from which a file's reading is advised: 128 KiB.
constexpr std::size_t kAdvisedSize = std::size_t{128} * 1024 + 1;

// files/ holds files, a directory with a file, a symbolic link to that
// directory and a file that cannot be read; list/ a few files; sha256sum is
// the executable, bin/ where it is installed; in what standard input reads.
class Fixture {
 public:
  Fixture() {
    for (const char* name : {"a", "b", "dir/c", "list/p", "list/q", "list/r"}) {
      dir_.WriteFile(name[0] == 'l' ? name : std::string("files/") + name, name);
    }
    dir_.WriteFile("files/big", PatternedBytes(kAdvisedSize));
    dir_.WriteFile("files/locked", "unreadable");
    fs::permissions(Path("files/locked"), fs::perms::none);
    fs::create_directory_symlink("dir", Path("files/link"));
    dir_.WriteFile("sha256sum", "a program");
    dir_.MakeDir(kBin);
    dir_.WriteFile("in", std::string(kStandardInput));
  }
  std::string Path(const std::string& relative) const {
    return relative.empty() ? dir_.path() : dir_.Path(relative);
  }
  // Removes the links an install made (not the directory: making and
  // removing one can take milliseconds).
  void Reset() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(Path(kBin))) {
      fs::remove(entry.path());
    }
  }

 private:
  TempDir dir_;
};

// How a run ended, and what the injector saw.
struct Outcome {
  std::string out, err;
  RunEnding ending;
  std::vector<Attempt> log;
  std::string unclosed;
  std::vector<int> injected;  // how often each fault acted
};

Outcome RunScenario(const Scenario& s, const Fixture& fixture, const std::vector<Fault>& faults) {
  FaultInjector system;
  system.executable_path = fixture.Path("sha256sum");
  if (s.pwd) system.environment["PWD"] = fixture.Path(s.cwd);
  Descriptor in;
  if (s.input == Input::kPipe) in = PipeHolding(kStandardInput);
  if (s.input == Input::kFile) in = OpenForReading(fixture.Path("in"));
  system.standard_input = in.get();
  std::vector<FaultId> ids;
  ids.reserve(faults.size());
  for (const Fault& fault : faults) ids.push_back(system.Inject(fault));
  // The file that cannot be read, even by a test run as root.
  system.Inject({.call = Call::kOpen, .error = EACCES, .times = kEvery, .path = "locked"});

  std::vector<const char*> argv = {kArgvZero};
  for (const std::string& arg : s.args) argv.push_back(arg.c_str());
  Outcome outcome;
  Output out(system);
  outcome.ending = Run(system, out, static_cast<int>(argv.size()), argv.data());
  if (s.mode == Mode::kInstall) fixture.Reset();
  outcome.out = system.stdout_text;
  outcome.err = system.stderr_text;
  outcome.log = system.log();
  outcome.unclosed = system.Unclosed();
  for (const FaultId id : ids) outcome.injected.push_back(system.Injected(id));
  return outcome;
}

// `text` cut into lines; a last one without its line feed is kept as it is.
Lines LinesOf(const std::string& text) {
  Lines lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

// Whether `part` is made of whole lines of `whole`, in its order.
bool IsSubsequence(const Lines& part, const Lines& whole) {
  std::size_t at = 0;
  for (const std::string& line : part) {
    while (at < whole.size() && whole[at] != line) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

// One way to fault an attempt.
struct Injection {
  std::string name;
  int error = 0;                          // the attempt fails with it, unless 0
  std::optional<std::size_t> short_to{};  // or gives at most so many bytes
  int poll_error = 0;                     // after EAGAIN: the wait fails with it
  bool Repeats() const {
    return error == EINTR || short_to || (error == EAGAIN && poll_error != ENOMEM);
  }
  // What the call gives in the end.
  int Error() const { return error; }
};

bool IsPathCall(Call call) {
  return call == Call::kOpen || call == Call::kStat || call == Call::kLstat ||
         call == Call::kLinkat || call == Call::kReadlink || call == Call::kGetcwd;
}

// Each way the attempt `a` can fail there.
std::vector<Injection> InjectionsAt(const Attempt& a) {
  std::vector<int> errors;
  switch (a.call) {
    case Call::kOpen:
      errors = {EINTR, ENOMEM, EMFILE, ENFILE, EIO};
      break;
    case Call::kOpenDirectory:
      errors = {EINTR, ENOMEM, EMFILE, ENFILE};
      break;
    case Call::kRead:
    case Call::kReadDirectory:
    case Call::kFstat:
    case Call::kStat:
    case Call::kLstat:
    case Call::kLinkat:
    case Call::kReadlink:
      errors = {EINTR, ENOMEM, EIO};
      break;
    case Call::kWrite:
      errors = {EINTR, ENOMEM, EIO, ENOSPC, EPIPE};
      break;
    case Call::kGetcwd:
      errors = {EINTR, ENOMEM};
      break;
    case Call::kFadvise:
      errors = {EINVAL};
      break;
    default:
      break;
  }
  if (IsPathCall(a.call)) errors.insert(errors.end(), {EACCES, ENOENT});
  std::vector<Injection> injections;
  injections.reserve(errors.size() + 4);
  for (const int error : errors) injections.push_back({std::strerror(error), error});
  const bool standard =
      (a.call == Call::kRead && a.fd == STDIN_FILENO) ||
      (a.call == Call::kWrite && (a.fd == STDOUT_FILENO || a.fd == STDERR_FILENO));
  if (standard) {
    // The caller may have left it non-blocking: the wait that follows, as it
    // goes, is interrupted, or fails.
    injections.push_back({"would block", EAGAIN});
    injections.push_back({"would block, wait interrupted", EAGAIN, std::nullopt, EINTR});
    injections.push_back({"would block, wait fails", EAGAIN, std::nullopt, ENOMEM});
  }
  if ((a.call == Call::kRead || a.call == Call::kWrite) && a.count > 1) {
    injections.push_back({"cut short", 0, 1});
  }
  return injections;
}

// The faults of `injection` at the `n`-th attempt of `call`.
std::vector<Fault> FaultsOf(const Injection& injection, Call call, int n) {
  std::vector<Fault> faults = {
      {.call = call, .error = injection.error, .at = n, .short_to = injection.short_to}};
  if (injection.poll_error != 0) {
    faults.push_back({.call = Call::kPoll, .error = injection.poll_error});
  }
  return faults;
}

// How a faulted run must end.
struct Ending {
  enum Kind {
    kSame,        // as the clean run
    kAsArgvZero,  // as the run that cannot tell the executable's path
    kPassedOver,  // some lines missing, no message, the clean run's status
    kEnded,       // the lines before, then `message` and `ending`
    kLinkFailed,  // the clean run's lines, that link's reported as failed
    kStderrLost,  // the clean run's, but nothing on standard error
  } kind;
  std::string message{};               // for kEnded: the line on standard error, or ""
  RunEnding ending{};                  // for kEnded
  std::optional<std::size_t> lines{};  // for kEnded: exactly so many lines before
};

Ending Ended(std::string message, std::optional<std::size_t> lines = std::nullopt) {
  return {Ending::kEnded, std::move(message), RunEnding::Exit(1), lines};
}

std::string Cannot(const char* verb, const std::string& path, int error) {
  return std::string("cannot ") + verb + " " + path + ": " + std::strerror(error);
}

std::string CannotLink(const std::string& reason) {
  return std::string("cannot make the command links in ") + kBin + ": " + reason;
}

bool RunsOut(int error) { return error == ENOMEM || error == EMFILE || error == ENFILE; }

// The ending the manual gives for `injection` at the attempt `a`, the
// `write`-th write to its descriptor.
Ending EndingOf(const Scenario& s, const Attempt& a, const Injection& injection, int write) {
  if (injection.Repeats()) return {Ending::kSame};
  const int error = injection.Error();
  switch (a.call) {
    case Call::kWrite:
      if (a.fd == STDERR_FILENO) return {Ending::kStderrLost};
      if (error == EPIPE) {
        return {Ending::kEnded, "", RunEnding::Sigpipe(), static_cast<std::size_t>(write - 1)};
      }
      return Ended(std::string("write error: ") + std::strerror(error),
                   static_cast<std::size_t>(write - 1));
    case Call::kReadlink:
      if (s.mode == Mode::kInstall)
        return Ended(CannotLink("the path of the running program is unknown"));
      return {Ending::kAsArgvZero};
    case Call::kFadvise:
      return {Ending::kSame};  // advice only
    default:
      break;
  }
  if (s.mode == Mode::kInstall) {
    switch (a.call) {
      case Call::kStat:
        // PWD that cannot be checked gives way to the system's answer, the
        // same directory; "." that cannot be examined leaves none.
        if (a.path != ".") return {Ending::kSame};
        return Ended(CannotLink("the current directory is unknown"));
      case Call::kGetcwd:
        return Ended(CannotLink("the current directory is unknown"));
      case Call::kOpen:
        // Here the executable's path comes from /proc too: without the
        // running program there, nothing is linked, not even by path.
        return Ended(CannotLink(std::strerror(error)));
      case Call::kFstat:
        return Ended(CannotLink(std::strerror(error)));
      case Call::kLinkat:
        return {Ending::kLinkFailed};
      default:
        break;
    }
  }
  if (a.call == Call::kRead && a.fd == STDIN_FILENO) return {Ending::kPassedOver};
  const char* verb = nullptr;
  switch (a.call) {
    case Call::kOpen:
    case Call::kOpenDirectory:
      verb = "open";
      break;
    case Call::kReadDirectory:
      verb = "list";
      break;
    case Call::kFstat:
    case Call::kLstat:
      verb = "examine";
      break;
    case Call::kRead:
      verb = "read";
      break;
    default:
      ADD_FAILURE() << s.name << ": no ending for " << CallName(a.call);
      return {Ending::kSame};
  }
  if (RunsOut(error)) return Ended(Cannot(verb, a.path, error));
  return {Ending::kPassedOver};
}

// The clean run's lines with the report of the `n`-th link made a failure's.
std::string WithLinkFailed(const std::string& out, int n) {
  Lines lines = LinesOf(out);
  std::string& line = lines.at(static_cast<std::size_t>(n - 1));
  // The words after the two paths, for a link made and for one that failed.
  const auto words = [](bool created) {
    const std::string report = expected::LinkReport("", "", created);
    return report.substr(report.rfind(' '));
  };
  const std::string made = words(true);
  EXPECT_TRUE(line.ends_with(made)) << line;
  line.replace(line.size() - made.size(), made.size(), words(false));
  std::string joined;
  for (const std::string& l : lines) joined += l;
  return joined;
}

void ExpectEnding(const Ending& want, const Outcome& clean, const Outcome& as_argv_zero,
                  const Attempt& a, int n, const Outcome& got, const std::string& label) {
  switch (want.kind) {
    case Ending::kSame:
    case Ending::kAsArgvZero: {
      const Outcome& as = want.kind == Ending::kSame ? clean : as_argv_zero;
      EXPECT_TRUE(got.out == as.out) << label << ":\n" << got.out;
      EXPECT_EQ(got.err, as.err) << label;
      EXPECT_EQ(got.ending, as.ending) << label;
      return;
    }
    case Ending::kStderrLost:
      EXPECT_TRUE(got.out == clean.out) << label;
      EXPECT_EQ(got.err, "") << label;
      EXPECT_EQ(got.ending, clean.ending) << label;
      return;
    case Ending::kLinkFailed:
      EXPECT_EQ(got.out, WithLinkFailed(clean.out, n)) << label;
      EXPECT_EQ(got.err, clean.err) << label;
      EXPECT_EQ(got.ending, clean.ending) << label;
      return;
    case Ending::kPassedOver: {
      const Lines lines = LinesOf(got.out);
      EXPECT_TRUE(IsSubsequence(lines, LinesOf(clean.out))) << label << ":\n" << got.out;
      EXPECT_TRUE(got.out.empty() || got.out.back() == '\n') << label;
      // The file the fault hit gets no line: a fault in its opening to be
      // digested, its status, a read, or the test of an operand naming it.
      const bool on_file = (a.call == Call::kOpen && (a.flags & O_DIRECTORY) == 0) ||
                           a.call == Call::kFstat || a.call == Call::kRead ||
                           a.call == Call::kLstat;
      for (const std::string& line : lines) {
        EXPECT_FALSE(on_file && line.ends_with("  " + a.path + "\n")) << label;
      }
      EXPECT_EQ(got.err, clean.err) << label;
      EXPECT_EQ(got.ending, clean.ending) << label;
      return;
    }
    case Ending::kEnded: {
      const Lines lines = LinesOf(got.out);
      const Lines before = LinesOf(clean.out);
      EXPECT_TRUE(clean.out.starts_with(got.out)) << label << ":\n" << got.out;
      EXPECT_TRUE(got.out.empty() || got.out.back() == '\n') << label;
      if (want.lines) {
        EXPECT_EQ(lines.size(), *want.lines) << label;
      }
      EXPECT_EQ(got.err, want.message.empty() ? "" : want.message + "\n") << label;
      EXPECT_EQ(got.ending, want.ending) << label;
      return;
    }
  }
}

class FaultSweepTest : public testing::TestWithParam<Scenario> {};

TEST_P(FaultSweepTest, EveryFaultAtEveryAttemptEndsAsTheManualSays) {
  const Scenario& s = GetParam();
  const Fixture fixture;
  const ScopedChdir in_cwd(fixture.Path(s.cwd));
  const Outcome clean = RunScenario(s, fixture, {});
  ASSERT_EQ(clean.unclosed, "");
  ASSERT_NE(clean.out + clean.err, "") << "the clean run printed nothing";
  const Outcome as_argv_zero =
      RunScenario(s, fixture, {{.call = Call::kReadlink, .error = ENOENT, .times = kEvery}});

  std::map<Call, int> attempts;
  std::map<int, int> writes;  // by descriptor
  int points = 0, attempted = 0;
  for (std::size_t i = 0; i < clean.log.size(); ++i) {
    const Attempt& a = clean.log[i];
    if (a.call == Call::kClose || a.call == Call::kCloseDirectory) continue;
    const int n = ++attempts[a.call];
    ++attempted;
    const int write = a.call == Call::kWrite ? ++writes[a.fd] : 0;
    for (const Injection& injection : InjectionsAt(a)) {
      const Outcome got = RunScenario(s, fixture, FaultsOf(injection, a.call, n));
      ++points;
      const std::string label = std::string(CallName(a.call)) + " " + std::to_string(n) + " (" +
                                a.path + ") " + injection.name;
      ASSERT_EQ(got.injected.at(0), 1) << label << ": the attempt was not reached";
      // The run went as the clean one up to the attempt faulted.
      ASSERT_GT(got.log.size(), i) << label;
      EXPECT_EQ(got.log[i].path, a.path) << label;
      EXPECT_TRUE(got.log[i].injected) << label;
      if (injection.poll_error != 0) {
        EXPECT_EQ(got.injected.at(1), 1) << label << ": no wait";
      }
      EXPECT_EQ(got.unclosed, "") << label;
      ExpectEnding(EndingOf(s, a, injection, write), clean, as_argv_zero, a, n, got, label);
    }
  }
  RecordProperty("points", points);
  std::printf("%s: %d points over %d attempts\n", s.name, points, attempted);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, FaultSweepTest,
    testing::Values(
        Scenario{"FilesOverAPattern", Mode::kDigest, {"*", "*/c"}, "files"},
        Scenario{"AListingAndAFileNamed", Mode::kDigest, {"list/*", "files/a"}, ""},
        Scenario{"StandardInputFromAPipe", Mode::kDigest, {}, "", Input::kPipe},
        Scenario{"StandardInputFromAFile", Mode::kDigest, {}, "", Input::kFile},
        Scenario{"InstallWithPwd", Mode::kInstall, {"-install", kBin}, "", Input::kNone, true},
        Scenario{"InstallWithoutPwd", Mode::kInstall, {"-install", kBin}, ""},
        Scenario{"Banner", Mode::kOther, {"-author"}, ""},
        Scenario{"ABadOption", Mode::kOther, {"-x"}, ""}),
    [](const testing::TestParamInfo<Scenario>& scenario) {
      return std::string(scenario.param.name);
    });

}  // namespace
}  // namespace sumbox::test
