// In-process faults aimed at one file while a run digests it, where the
// timing must be exact: the file changes between two calls, or one call on
// it fails.
#include "digesting/file_digest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "digesting/message_digest.h"
#include "expected_output.h"
#include "fake_system.h"
#include "fault_injector.h"
#include "temp_dir.h"
#include "test_values.h"
#include "text/path_clean.h"

namespace sumbox::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using std::string_literals::operator""s;

constexpr std::size_t kRead = kFileReadBytes;

// What a digesting run printed, and its failure, if any.
struct Digested {
  std::string out;
  std::string message;
};

// The SHA-256 digests of `paths`, in their order, as a run prints them.
Digested RunDigesting(FakeSystem& system, const Names& paths) {
  PathList list;
  for (const std::string& path : paths) list.Append(path);
  Output out(system);
  const Status status = PrintFileDigests(system, out, Algorithm::kSha256, list);
  return {system.stdout_text, status.message()};
}

// What the reads of the descriptors opened on `path` returned.
std::string BytesRead(const FaultRecord& system, const std::string& path) {
  std::string bytes;
  for (const Attempt& attempt : system.AttemptsOf(Call::kRead)) {
    if (attempt.path == path) bytes += attempt.bytes;
  }
  return bytes;
}

TEST(PrintFileDigestTest, FileChangingSizeWhileReadGetsTheDigestOfTheBytesRead) {
  // The file starts between two and three reads long: two full reads, a
  // short one, the end.  The change is made just before read number `at`.
  const std::string original = PatternedBytes(2 * kRead + kRead / 2);
  const std::string more = PatternedBytes(kRead / 2, 13);
  const struct {
    int at;
    long truncate_to;  // -1: append `more` instead
    std::string read;  // what the run must have read, and digested
  } cases[] = {
      {1, -1, original + more},
      {3, -1, original + more},
      {4, -1, original + more},  // after the short read, before the end
      {1, 0, ""},
      {2, kRead + kRead / 4, original.substr(0, kRead + kRead / 4)},
      {2, kRead, original.substr(0, kRead)},
      {3, 0, original.substr(0, 2 * kRead)},
  };
  TempDir dir;
  const std::string path = CleanPath(dir.Path("f"));
  for (const auto& c : cases) {
    WriteWholeFile(path, original);
    FaultInjector system;
    system.keep_bytes = true;
    const FaultId change = system.Inject(
        {.call = Call::kRead, .at = c.at, .path = path, .before = [&] {
           if (c.truncate_to >= 0) {
             EXPECT_EQ(::truncate(path.c_str(), c.truncate_to), 0);
             return;
           }
           const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
           EXPECT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
           ::close(fd);
         }});
    const Digested run = RunDigesting(system, {path});
    const std::string label =
        "change before read " + std::to_string(c.at) + " to " + std::to_string(c.truncate_to);
    EXPECT_EQ(system.Injected(change), 1) << label;
    const std::string read = BytesRead(system, path);
    EXPECT_EQ(read.size(), c.read.size()) << label;
    EXPECT_TRUE(read == c.read) << label;
    EXPECT_EQ(run.out, expected::LineOf("sha256sum", c.read, path)) << label;
    EXPECT_EQ(run.message, "") << label;
    EXPECT_EQ(system.Unclosed(), "") << label;
  }
}

// a, b and z at the top, c and d in sub; each file holds its own name.
struct Layout {
  Layout() {
    for (const char* name : {"a", "b", "sub/c", "sub/d", "z"}) dir.WriteFile(name, name);
  }
  std::string Path(const std::string& name) const { return CleanPath(dir.Path(name)); }
  // The lines of a run over Operands() that reads exactly `names`.
  std::string Lines(const Names& names) const {
    std::string out;
    for (const std::string& name : names) out += expected::LineOf("sha256sum", name, Path(name));
    return out;
  }
  // What expansion gives for the operands DIR/* and DIR/sub/*: the
  // directory sub among the files.
  Names Paths() const {
    Names paths;
    for (const char* name : {"a", "b", "sub", "sub/c", "sub/d", "z"}) paths.push_back(Path(name));
    return paths;
  }
  TempDir dir;
};

TEST(PrintFileDigestTest, EntryGoneBetweenListingAndOpenGetsNoLine) {
  const struct {
    const char* victim;  // removed or replaced just before it is opened
    std::function<void(const Layout&)> change;
    Names printed;
  } cases[] = {
      {"b", [](const Layout& l) { fs::remove(l.Path("b")); }, {"a", "sub/c", "sub/d", "z"}},
      {"sub/c", [](const Layout& l) { fs::remove_all(l.Path("sub")); }, {"a", "b", "z"}},
      {"b",
       [](const Layout& l) {
         fs::remove(l.Path("b"));
         fs::create_directory(l.Path("b"));
       },
       {"a", "sub/c", "sub/d", "z"}},
  };
  for (const auto& c : cases) {
    const Layout layout;
    FaultInjector system;
    const FaultId change = system.Inject(
        {.call = Call::kOpen, .path = layout.Path(c.victim), .before = [&] { c.change(layout); }});
    const Digested run = RunDigesting(system, layout.Paths());
    EXPECT_EQ(system.Injected(change), 1) << c.victim << ": the fault was not reached";
    EXPECT_EQ(run.out, layout.Lines(c.printed)) << c.victim;
    EXPECT_EQ(run.message, "") << c.victim;
    EXPECT_EQ(system.Unclosed(), "") << c.victim;
  }
}

// Some systems let a directory be read like a file; its bytes are no file's
// content.  Here b is a file that its status query says is a directory.
TEST(PrintFileDigestTest, ADirectoryIsNeverReadEvenWhereItCouldBe) {
  const Layout layout;
  FaultInjector system;
  system.file_types[layout.Path("b")] = S_IFDIR;
  system.keep_bytes = true;
  const Digested run = RunDigesting(system, layout.Paths());
  EXPECT_EQ(BytesRead(system, layout.Path("b")), "");
  EXPECT_EQ(system.ReadSizes(layout.Path("b")).size(), 0u);
  EXPECT_EQ(run.out, layout.Lines({"a", "sub/c", "sub/d", "z"}));
  EXPECT_EQ(system.Unclosed(), "");
}

TEST(PrintFileDigestTest, ReadErrorInTheMiddleOfAListGetsNoLine) {
  // b is two and a half reads long: reads 1 and 2 are full, 3 is short, 4
  // is the end; an error in place of any of them drops b's line, the end one
  // included.
  for (int failing : {1, 2, 3, 4}) {
    const Layout layout;
    WriteWholeFile(layout.Path("b"), PatternedBytes(2 * kRead + kRead / 2));
    FaultInjector system;
    system.Inject({.call = Call::kRead, .error = EIO, .at = failing, .path = layout.Path("b")});
    const Digested run = RunDigesting(system, layout.Paths());
    EXPECT_EQ(system.ReadSizes(layout.Path("b")).size(), static_cast<std::size_t>(failing))
        << "read " << failing;
    EXPECT_EQ(run.out, layout.Lines({"a", "sub/c", "sub/d", "z"})) << "read " << failing;
    EXPECT_EQ(run.message, "") << "read " << failing;
    EXPECT_EQ(system.Unclosed(), "") << "read " << failing;
  }
}

// Whatever becomes of a file, passed over or stopping the run, its
// descriptor is closed: b's open, status or read fails, and sub, matched by
// the first operand, is a directory.
TEST(PrintFileDigestTest, NoDescriptorIsLeftOpenWhateverBecomesOfAFile) {
  const Layout layout;
  const std::string b = layout.Path("b");
  const std::string all = layout.Lines({"a", "b", "sub/c", "sub/d", "z"});
  const std::string without_b = layout.Lines({"a", "sub/c", "sub/d", "z"});
  const struct {
    Call call;  // on b
    int error;
    std::string out;
    std::string message;
  } cases[] = {
      {Call::kOpen, 0, all, ""},  // no fault: only sub is passed over
      {Call::kOpen, EACCES, without_b, ""},
      {Call::kOpen, EMFILE, layout.Lines({"a"}), "cannot open " + b + ": Too many open files"},
      {Call::kFstat, EIO, without_b, ""},
      {Call::kFstat, ENOMEM, layout.Lines({"a"}),
       "cannot examine " + b + ": Cannot allocate memory"},
      {Call::kRead, EIO, without_b, ""},
      {Call::kRead, ENOMEM, layout.Lines({"a"}), "cannot read " + b + ": Cannot allocate memory"},
  };
  for (const auto& c : cases) {
    FaultInjector system;
    system.Inject({.call = c.call, .error = c.error, .path = b});
    const Digested run = RunDigesting(system, layout.Paths());
    const std::string label = std::string(CallName(c.call)) + " " + std::to_string(c.error);
    EXPECT_EQ(run.out, c.out) << label;
    EXPECT_EQ(run.message, c.message) << label;
    EXPECT_GT(system.descriptors_opened(), 0) << label;  // something was opened and counted
    EXPECT_EQ(system.Unclosed(), "") << label;
  }
}

// Each read asks for 8192 bytes, whatever the file's size, and a file is read
// until a read gives nothing.
TEST(PrintFileDigestTest, EachReadAsksForTheSameBytesUntilTheEnd) {
  TempDir dir;
  const std::string path = CleanPath(dir.Path("f"));
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kRead - 1, kRead, kRead + 1, 3 * kRead, 3 * kRead + 5}) {
    const std::string content = PatternedBytes(size);
    WriteWholeFile(path, content);
    FaultInjector system;
    const Digested run = RunDigesting(system, {path});
    EXPECT_EQ(run.out, expected::LineOf("sha256sum", content, path)) << size;
    const std::vector<std::size_t> sizes = system.ReadSizes(path);
    EXPECT_EQ(sizes.size(), size / 8192 + (size % 8192 != 0) + 1) << size;
    for (const std::size_t asked : sizes) EXPECT_EQ(asked, 8192u) << size;
  }
}

// Sequential reading is advised for a file larger than the default
// read-ahead window (128 KiB) only: for a smaller one the call costs more
// than it saves.
TEST(PrintFileDigestTest, OnlyAFileLargerThanTheReadAheadWindowIsAdvisedToBeReadInSequence) {
  TempDir dir;
  const std::string path = CleanPath(dir.Path("f"));
  for (const std::size_t size : {std::size_t{0}, std::size_t{131072}, std::size_t{131073}}) {
    WriteWholeFile(path, PatternedBytes(size));
    FaultInjector system;
    EXPECT_EQ(RunDigesting(system, {path}).message, "") << size;
    EXPECT_EQ(system.Attempts(Call::kFadvise), size > 131072 ? 1 : 0) << size;
    // Advice that fails changes nothing.
    FaultInjector refused;
    refused.Inject({.call = Call::kFadvise, .error = EINVAL, .times = kEvery});
    EXPECT_EQ(RunDigesting(refused, {path}).out, system.stdout_text) << size;
  }
}

// The line PrintFileDigest prints for `path`, its reads cut short by
// `faults`, and the sizes the reads gave.
std::string DigestInReads(const std::string& path, const std::vector<Fault>& faults,
                          std::vector<std::size_t>* given) {
  FaultInjector system;
  for (const Fault& fault : faults) system.Inject(fault);
  Digest digest(Algorithm::kSha256);
  Output out(system);
  EXPECT_TRUE(PrintFileDigest(system, out, digest, path.c_str()).ok());
  for (const Attempt& read : system.AttemptsOf(Call::kRead)) given->push_back(read.done);
  EXPECT_EQ(system.Unclosed(), "");
  return system.stdout_text;
}

// However few bytes each read gives, from one up to past any size that
// divides the file, and however a small file is cut into reads, the digest
// is of the whole file.
TEST(PrintFileDigestTest, ReadsOfEverySizeAndEverySplitGiveTheDigestOfTheWhole) {
  TempDir dir;
  const std::string path = dir.Path("f");
  const std::string content = PatternedBytes(700);
  WriteWholeFile(path, content);
  const std::string whole = expected::LineOf("sha256sum", content, path);
  for (std::size_t size = 1; size <= content.size() + 1; ++size) {
    std::vector<std::size_t> given;
    ASSERT_EQ(
        DigestInReads(path, {{.call = Call::kRead, .times = kEvery, .short_to = size}}, &given),
        whole)
        << "reads of " << size << " bytes";
    EXPECT_EQ(given.size(), (content.size() + size - 1) / size + 1) << size;
  }

  const std::string small = "\0ab\n\xff \xC2\xA0z\t\r"s;  // 11 bytes
  WriteWholeFile(path, small);
  const std::string small_whole = expected::LineOf("sha256sum", small, path);
  for (std::vector<std::size_t> pieces : EverySplit(small.size())) {
    std::vector<std::size_t> given;
    ASSERT_EQ(DigestInReads(path, ReadsOf(pieces, {.call = Call::kRead}), &given), small_whole)
        << testing::PrintToString(pieces);
    pieces.push_back(0);  // the end
    EXPECT_EQ(given, pieces);
  }
}

TEST(PrintFileDigestTest, RepeatsInterruptedOpenStatusAndRead) {
  TempDir dir;
  const std::string content = PatternedBytes(20000);  // three reads of data
  dir.WriteFile("f", content);
  const std::string path = dir.Path("f");
  Digest digest(Algorithm::kSha256);

  FaultInjector system;
  const FaultId open = system.Inject({.call = Call::kOpen, .error = EINTR, .times = 2});
  const FaultId fstat = system.Inject({.call = Call::kFstat, .error = EINTR, .times = 2});
  // Mid-file.
  const FaultId read = system.Inject({.call = Call::kRead, .error = EINTR, .at = 2, .times = 2});
  Output out(system);
  EXPECT_TRUE(PrintFileDigest(system, out, digest, path.c_str()).ok());

  EXPECT_EQ(system.stdout_text,
            Unwrapped(ComputeHexDigest(Algorithm::kSha256, content)) + "  " + path + "\n");
  EXPECT_TRUE(MadeAgain(system, open, 2)) << "open";
  EXPECT_TRUE(MadeAgain(system, fstat, 2)) << "fstat";
  EXPECT_TRUE(MadeAgain(system, read, 2)) << "read";
  EXPECT_EQ(system.Unclosed(), "");
}

}  // namespace
}  // namespace sumbox::test
