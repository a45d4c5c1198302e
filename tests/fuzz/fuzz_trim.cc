// The streaming trimmer against whole-input trimming.  The input is
//   byte 0:      the hold limit (low 3 bits, 0 to 7, or the default when all
//                of the top 3 bits are set);
//   byte 1:      how many piece sizes follow (low 3 bits);
//   piece sizes: one byte each, used in turn: a byte b below 32 is b bytes,
//                and above, its top 3 bits e and low 5 bits m give
//                (32 + m) << (e - 1), from 32 bytes to 4032 in steps that
//                grow with the size;
//   the rest:    the data, fed in pieces of those sizes.
// Small hold limits send short runs through the sink's saved state, which
// the default limit reaches only with runs of 64 KiB.  The trimmer alone is
// fuzzed, pure as it is; the digest that is its sink in a run has tests of
// its own (digest_sink_test.cc).  Pieces past 64 bytes
// reach the trimmer's passes over windows of 64 bytes and more, as long as
// the white space found so far at a piece's end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_util.h"
#include "reference_trim.h"
#include "trimming/stream_trimmer.h"

namespace sumbox::fuzz {
namespace {

using test::TrimWhiteSpace;

// The piece size a byte stands for: itself below 32, else a mantissa of
// 32 to 63 scaled by a power of two.
std::size_t PieceSize(unsigned char byte) {
  const unsigned exponent = byte >> 5;
  if (exponent == 0) return byte;
  return std::size_t{32u + (byte & 31u)} << (exponent - 1);
}

// Keeps the exact bytes passed on.
class RecordingSink : public TrimSink {
 public:
  void Append(std::string_view bytes) override { message += bytes; }
  void SaveState() override { saved = message.size(); }
  void RollBack() override {
    FUZZ_CHECK(saved != std::string::npos);  // rolled back with no saved state
    message.resize(saved);
  }

  std::string message;
  std::size_t saved = std::string::npos;
};

}  // namespace

// C linkage gives the entry point libFuzzer looks for its plain name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view input = AsText(bytes, size);
  if (input.size() < 2) return 0;
  const auto control = static_cast<unsigned char>(input[0]);
  const std::size_t hold_limit =
      (control & 0xE0) == 0xE0 ? StreamTrimmer::kDefaultHoldLimit : control & 7u;
  const std::size_t size_count = static_cast<unsigned char>(input[1]) & 7u;
  input.remove_prefix(2);
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < size_count && !input.empty(); ++i) {
    sizes.push_back(PieceSize(static_cast<unsigned char>(input[0])));
    input.remove_prefix(1);
  }
  const std::string_view data = input;

  const std::string_view expected = TrimWhiteSpace(data);
  // The leading white space, which is dropped as it comes.
  const std::size_t leading =
      expected.empty() ? data.size() : static_cast<std::size_t>(expected.data() - data.data());

  RecordingSink recorder;
  StreamTrimmer trimmer(recorder, hold_limit);
  // Empty pieces are fed too, but some size must move on.
  if (std::all_of(sizes.begin(), sizes.end(), [](std::size_t n) { return n == 0; })) sizes.clear();
  for (std::size_t at = 0, turn = 0; at < data.size(); ++turn) {
    const std::size_t n =
        std::min(data.size() - at, sizes.empty() ? data.size() : sizes[turn % sizes.size()]);
    trimmer.Feed(data.substr(at, n));
    at += n;
    // What is neither leading white space nor passed on is held back, and
    // that is bounded.
    const std::size_t past_leading = at > leading ? at - leading : 0;
    FUZZ_CHECK(recorder.message.size() <= past_leading);
    FUZZ_CHECK(past_leading - recorder.message.size() <= hold_limit + 2);
  }
  trimmer.Finish();
  FUZZ_CHECK(recorder.message == expected);
  return 0;
}

}  // namespace sumbox::fuzz
