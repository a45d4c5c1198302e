/*
 * Feeds long whitespace runs through a StreamTrimmer into a SHA-256 DigestSink in pieces of two
 * sizes, and checks that the result matches a one-shot digest of the text the trimmer should keep.
 */
#include "digesting/digest_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "digesting/message_digest.h"
#include "test_values.h"
#include "text/hex.h"
#include "trimming/stream_trimmer.h"

namespace sumbox::test {
namespace {

// Runs longer than the hold limit, through the digest's saved state.
TEST(DigestSinkTest, DigestsTheTrimmedInputAcrossLongRuns) {
  std::string run;  // 300 000 bytes, with U+3000 cut at many piece boundaries
  for (int i = 0; i < 50000; ++i) run += i % 2 ? "\xE3\x80\x80" : "\t\n\r";
  // Each case pairs an input with the text expected to survive: the leading and trailing runs are
  // dropped, and the runs between kept characters stay.
  const struct {
    std::string input, kept;
  } cases[] = {
      {"x" + run + "y", "x" + run + "y"},
      {"x" + run, "x"},
      {run + "x" + run, "x"},
      {"x" + run + "y" + run, "x" + run + "y"},
      {"x" + run + "y" + run + "z" + run + "\xC2", "x" + run + "y" + run + "z" + run + "\xC2"},
      {run, ""},
  };
  for (const auto& c : cases) {
    // The runs are made of 3-byte units, and neither size is a multiple of 3 (4093 = 3·1364 + 1;
    // 131072 = 3·43690 + 2), so successive piece boundaries fall at different offsets inside a
    // unit.
    for (std::size_t piece : {4093, 128 * 1024}) {
      DigestSink sink(Algorithm::kSha256);
      StreamTrimmer trimmer(sink);
      for (std::size_t at = 0; at < c.input.size(); at += piece)
        trimmer.Feed(std::string_view(c.input).substr(at, piece));
      trimmer.Finish();
      EXPECT_EQ(HexEncode(Unwrapped(sink.Finish())),
                Unwrapped(ComputeHexDigest(Algorithm::kSha256, c.kept)))
          << "input of " << c.input.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace sumbox::test
