// PrintStandardInputDigest over a standard input of the test's own, its
// reads cut short or failed by the fault injector.
#include "digesting/standard_input_digest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "expected_output.h"
#include "fault_injector.h"
#include "reference_trim.h"
#include "temp_dir.h"
#include "test_values.h"

namespace sumbox::test {
namespace {

constexpr char kSha256Abc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n";
constexpr char kSha256Empty[] =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n";

constexpr Call kRead = Call::kRead;
constexpr int kIn = STDIN_FILENO;

// A file holding what standard input is to read.
class Input {
 public:
  explicit Input(const std::string& content) : path_(dir_.Path("in")) {
    WriteWholeFile(path_, content);
  }
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// Standard input reading `input`, through `faults`, in a system that `check`
// may look at afterwards: what PrintStandardInputDigest printed.
template <typename Check>
std::string DigestOfInput(const Input& input, const std::vector<Fault>& faults, Check check) {
  const Descriptor in = OpenForReading(input.path());
  FaultInjector system;
  system.standard_input = in.get();
  for (const Fault& fault : faults) system.Inject(fault);
  Output out(system);
  EXPECT_TRUE(PrintStandardInputDigest(system, out, Algorithm::kSha256).ok());
  EXPECT_EQ(system.descriptors_opened(), 0);
  check(system);
  return system.stdout_text;
}

std::string DigestOfInput(const Input& input, const std::vector<Fault>& faults) {
  return DigestOfInput(input, faults, [](const FaultInjector&) {});
}

TEST(PrintStandardInputDigestTest, PrintsTheDigestOfAllReadUnlessAReadFails) {
  const struct {
    std::string input;
    std::vector<Fault> faults;  // on its reads
    std::string out;
  } cases[] = {
      {"  abc\n", {{.call = kRead, .fd = kIn, .short_to = 4}}, kSha256Abc},
      // An interrupted read is repeated.
      {"abc", {{.call = kRead, .error = EINTR, .fd = kIn}}, kSha256Abc},
      {"", {}, kSha256Empty},
      {"abc", {{.call = kRead, .error = EIO, .at = 2, .fd = kIn}}, ""},
      {"", {{.call = kRead, .error = EIO, .fd = kIn}}, ""},
      {"abcdef",
       {{.call = kRead, .fd = kIn, .short_to = 3},
        {.call = kRead, .error = EISDIR, .at = 2, .fd = kIn}},
       ""},
      // No data yet, and the descriptor cannot be waited for: a failed read.
      {"abcdef",
       {{.call = kRead, .fd = kIn, .short_to = 3},
        {.call = kRead, .error = EAGAIN, .at = 2, .fd = kIn},
        {.call = Call::kPoll, .error = ENOMEM, .times = kEvery}},
       ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DigestOfInput(Input(c.input), c.faults), c.out) << "case " << (&c - cases);
  }
}

// Repeated `n` times.
std::string Times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// White space of one to three bytes at both ends and inside, a byte 0xA0
// that is none, and a trailing run longer than the trimmer's shortest window
// (64 bytes) many times over, so that reads of any size cut characters and
// windows everywhere.
const std::string kInput = Times(30, " \xE3\x80\x80\t\xC2\xA0") + "a" + Times(20, "\xE2\x80\x83 ") +
                           "b\xA0" + Times(10, "\xC2\x85") + "c" +
                           Times(100, "\xE2\x80\xA8\n\xC2\xA0");

// Each read gives at most `size` bytes, the last one what is left.
std::vector<Fault> ReadsOfAtMost(std::size_t size) {
  return {{.call = kRead, .times = kEvery, .fd = kIn, .short_to = size}};
}

TEST(PrintStandardInputDigestTest, ReadsOfEverySizeGiveTheDigestOfTheWhole) {
  const Input input(kInput);
  const std::string whole = expected::HexDigest("sha256sum", TrimWhiteSpace(kInput)) + "\n";
  ASSERT_EQ(DigestOfInput(input, {}), whole);
  std::vector<std::size_t> sizes;
  for (std::size_t size = 1; size <= 300; ++size) sizes.push_back(size);
  for (const std::size_t size : {511, 512, 513, 1023, 1024, 1025}) sizes.push_back(size);
  for (const std::size_t size : sizes) {
    const std::string out = DigestOfInput(input, ReadsOfAtMost(size), [&](auto& system) {
      // Every read but the end one gave `size` bytes, or what was left.
      const std::vector<Attempt> reads = system.AttemptsOf(Call::kRead);
      EXPECT_EQ(reads.size(), (kInput.size() + size - 1) / size + 1) << size;
    });
    ASSERT_EQ(out, whole) << "reads of " << size << " bytes";
  }
}

// A run of white space longer than the trimmer holds back (64 KiB), read in
// pieces of every kind of size, is trailing or not as the whole input says.
TEST(PrintStandardInputDigestTest, ReadsOfAnySizeAcrossARunLongerThanIsHeldBack) {
  const std::string run = Times(25000, " \xE3\x80\x80");  // 100000 bytes
  for (const std::string& content : {"x" + run, "x" + run + 'y', run + 'x' + run}) {
    const Input input(content);
    const std::string whole = expected::HexDigest("sha256sum", TrimWhiteSpace(content)) + "\n";
    for (const std::size_t size : {61, 64, 4093, 65535, 65536, 65537, 1 << 20}) {
      ASSERT_EQ(DigestOfInput(input, ReadsOfAtMost(size)), whole)
          << content.size() << " bytes in reads of " << size;
    }
  }
}

// Every way of cutting a small input into reads: 2^11 of them for its 12
// bytes.  A read of one byte is never taken for the end of the input.
TEST(PrintStandardInputDigestTest, EverySplitOfASmallInputGivesTheDigestOfTheWhole) {
  const std::string input = "\t\xC2\xA0x \xE3\x80\x80y\xC2\xA0\n";
  const std::string whole = expected::HexDigest("sha256sum", "x \xE3\x80\x80y") + "\n";
  const Input in(input);
  for (std::vector<std::size_t> pieces : EverySplit(input.size())) {
    const std::string out =
        DigestOfInput(in, ReadsOf(pieces, {.call = kRead, .fd = kIn}), [&](auto& system) {
          std::vector<std::size_t> given;
          for (const Attempt& read : system.AttemptsOf(Call::kRead)) given.push_back(read.done);
          pieces.push_back(0);  // the end
          EXPECT_EQ(given, pieces);
        });
    ASSERT_EQ(out, whole) << testing::PrintToString(pieces);
  }
}

}  // namespace
}  // namespace sumbox::test
