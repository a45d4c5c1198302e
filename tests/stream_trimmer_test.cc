#include "trimming/stream_trimmer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference_trim.h"
#include "trimming/stream_trimmer.h"
#include "trimming/white_space.h"

namespace sumbox::test {
namespace {

// Keeps the exact bytes passed on, so the trimmer can be checked byte for byte.
class RecordingSink : public TrimSink {
 public:
  void Append(std::string_view bytes) override { message += bytes; }
  void SaveState() override { saved = message.size(); }
  void RollBack() override {
    ASSERT_NE(saved, std::string::npos) << "rolled back with no saved state";
    message.resize(saved);
  }

  std::string message;
  std::size_t saved = std::string::npos;
};

// Pieces of input, weighted toward white space and toward bytes that look
// like a part of it: every encoding of white space, characters and invalid
// sequences that share their first bytes, lone and truncated bytes.
const std::vector<std::string>& Alphabet() {
  static const std::vector<std::string> pieces = {
      " ",
      " ",
      "\t",
      "\n",
      "\n",
      "\r",
      "\v",
      "\f",
      "\xC2\x85",
      "\xC2\xA0",
      "\xE1\x9A\x80",
      "\xE2\x80\x80",
      "\xE2\x80\x8A",
      "\xE2\x80\xA8",
      "\xE2\x80\xA9",
      "\xE2\x80\xAF",
      "\xE2\x81\x9F",
      "\xE3\x80\x80",
      "\xE3\x80\x80",
      "a",
      "Z",
      "\xEF\xBB\xBF",
      "\xE2\x80\x8B",
      "\xE3\x80\x81",
      "\xC2\xA9",
      "\xF0\x9F\x98\x80",
      "\x80",
      "\x85",
      "\xA0",
      "\xBF",
      "\xC0",
      "\xC2",
      "\xE2",
      "\xE3",
      "\xE1\x9A",
      "\xE2\x80",
      "\xE3\x80",
      "\xF0\x9F\x98",
      "\xC0\xA0",
      "\xE0\x80\xA0",
      "\xED\xA0\x80",
      "\xF5",
      "\xFF",
  };
  return pieces;
}

std::string RandomInput(std::mt19937& rng) {
  const auto& alphabet = Alphabet();
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  std::string input;
  for (int i = length(rng); i > 0; --i) input += alphabet[pick(rng)];
  return input;
}

// Feeds `input` in pieces of sizes drawn from [min_piece, max_piece].
std::string TrimInPieces(const std::string& input, std::mt19937& rng, std::size_t min_piece,
                         std::size_t max_piece, std::size_t hold_limit) {
  RecordingSink sink;
  StreamTrimmer trimmer(sink, hold_limit);
  std::uniform_int_distribution<std::size_t> size(min_piece, max_piece);
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t n = std::min(size(rng), input.size() - at);
    trimmer.Feed(std::string_view(input).substr(at, n));
    at += n;
  }
  trimmer.Finish();
  return sink.message;
}

TEST(StreamTrimmerTest, PassesOnWhatTrimmingTheWholeInputKeeps) {
  std::mt19937 rng(20240607);
  const struct {
    std::size_t min_piece, max_piece, hold_limit;
  } splits[] = {
      {1, 1, StreamTrimmer::kDefaultHoldLimit},
      {0, 7, StreamTrimmer::kDefaultHoldLimit},
      {1, 64, StreamTrimmer::kDefaultHoldLimit},
      // Tiny limits send almost every run through the saved-state path.
      {1, 1, 0},
      {1, 5, 1},
      {0, 9, 3},
      {2, 40, 6},
  };
  for (int round = 0; round < 4000; ++round) {
    const std::string input = RandomInput(rng);
    const std::string expected(TrimWhiteSpace(input));
    for (const auto& s : splits) {
      ASSERT_EQ(TrimInPieces(input, rng, s.min_piece, s.max_piece, s.hold_limit), expected)
          << testing::PrintToString(input) << " pieces " << s.min_piece << ".." << s.max_piece
          << " limit " << s.hold_limit;
    }
  }
}

// Feeds `input` in pieces of `piece` bytes.
std::string TrimInPiecesOf(const std::string& input, std::size_t piece) {
  RecordingSink sink;
  StreamTrimmer trimmer(sink);
  for (std::size_t at = 0; at < input.size(); at += piece)
    trimmer.Feed(std::string_view(input).substr(at, piece));
  trimmer.Finish();
  return sink.message;
}

std::string Times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Long runs of lead bytes and of encodings repeated, cut by pieces of every
// phase, and runs that repeat a pattern up to a byte that breaks it.
TEST(StreamTrimmerTest, PassesOnWhatTrimmingKeepsForRunsAcrossPieces) {
  const std::string ideographic = "\xE3\x80\x80", nbsp = "\xC2\xA0", line = "\xE2\x80\xA8";
  std::string all_white;
  for (const char* w : {"\t",           "\n",           "\v",
                        "\f",           "\r",           " ",
                        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
                        "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
                        "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
                        "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
                        "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
                        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
                        "\xE3\x80\x80"})
    all_white += w;
  const std::string inputs[] = {
      std::string("x") + std::string(300, '\xC2') + "x",
      std::string("x") + std::string(300, '\xE3'),
      std::string("x") + Times(150, "\xE2\x80") + "x",
      std::string("x") + Times(150, "\xC2\xE3") + "\xC2",
      std::string("x") + Times(150, nbsp) + "x",
      std::string("x") + Times(150, nbsp),
      Times(150, nbsp) + "x" + Times(150, line),
      std::string("x") + Times(100, ideographic) + "\xE3\x80" + "x",
      std::string("x") + Times(100, ideographic) + "\xE3\x80",
      std::string("x") + Times(100, ideographic) + "\xE3\x80\x80\x80" + Times(100, ideographic),
      std::string("x") + std::string("\xE3\x80") + Times(100, ideographic),
      // Runs broken at the last byte of a 66-byte chunk of U+3000, after the
      // first such chunk from either end.
      Times(43, ideographic) + "\xE3\x80\x81" + "x",
      std::string("x") + std::string("\xE1\x80\x80") + Times(43, ideographic),
      Times(100, ideographic) + "\x80" + Times(100, ideographic) + "x",
      Times(100, ideographic) + "\xE3" + Times(100, ideographic) + "x",
      // Sixteen bytes with one that is no white space at the far end.
      std::string(15, ' ') + "x" + std::string(15, ' '),
      std::string("x") + std::string(200, ' ') + line + std::string(200, ' ') + "x",
      std::string("x") + std::string(200, ' ') + "\xC2" + std::string(200, ' '),
      std::string(200, '\n') + "\xC2" + std::string(200, '\t'),
      std::string("x") + Times(50, ideographic + nbsp + " ") + "y" +
          Times(50, nbsp + ideographic + "\t"),
      std::string("x") + Times(20, all_white) + "y" + Times(20, all_white),
      Times(20, all_white) + "\xE0\x80\xA0" + Times(20, all_white),
      std::string("x") + Times(100, "\xE0\x80\xA0") + Times(100, ideographic) + "\xC0\xA0",
      std::string("x") + Times(100, "\xE4\xB8\xAD\xE6\x96\x87") + "\xE4\xB8",
      // Once 512 bytes of the trailing run are found, the bytes before them
      // copy its start up to the middle of a character.
      Times(100, nbsp) + "\xC2" + Times(257, nbsp),
  };
  for (const std::string& input : inputs) {
    const std::string expected(TrimWhiteSpace(input));
    for (const std::size_t piece : {1, 2, 3, 4, 5, 7, 64, 65, 4093, 1 << 20}) {
      ASSERT_EQ(TrimInPiecesOf(input, piece), expected)
          << testing::PrintToString(input) << " in pieces of " << piece;
    }
  }
}

// Runs of white space broken once, at every offset from either end, so that
// the break falls at every place in the windows and parts a run is checked
// in: a lead byte that fails and begins white space again ("\xC2\xC2\x85"),
// one that fails from the start too, a continuation byte too many, a
// sequence cut short before a byte that is no continuation byte.
TEST(StreamTrimmerTest, PassesOnWhatTrimmingKeepsForRunsBrokenAnywhere) {
  std::string mix;  // every white-space character, in an order with no period
  for (int i = 0; i < 40; ++i) {
    for (const char* w : {" ", "\xE2\x80\x80", "\xC2\xA0", "\xE3\x80\x80", "\n", "\xC2\x85",
                          "\xE2\x81\x9F", "\xE1\x9A\x80", "\xE2\x80\xAF"}) {
      if ((i * 7 + w[0]) % 3 != 0) mix += w;
    }
  }
  const std::string runs[] = {mix, Times(400, "\xC2\xA0"), std::string(800, ' ')};
  const std::string breaks[] = {
      "x", "\xC2\xC2\x85", "\xC0", "\xE2\x80\x80\x80", "\xE3\x80", "\xC2", "\xE1\x9A\xA0",
  };
  for (const std::string& run : runs) {
    for (const std::string& brk : breaks) {
      for (std::size_t at = 0; at <= 520; ++at) {
        // Cut at a character's start, so that the run before the break is whole.
        std::size_t cut = at;
        while (cut < run.size() && (static_cast<unsigned char>(run[cut]) & 0xC0) == 0x80) ++cut;
        const std::string head = run.substr(0, cut);
        for (const std::string& input : {"y" + head + brk + run, "y" + run + brk + head,
                                         head + brk + run + "y", head + brk + run}) {
          ASSERT_EQ(TrimInPiecesOf(input, 1 << 20), std::string(TrimWhiteSpace(input)))
              << testing::PrintToString(input);
        }
      }
    }
  }
}

TEST(StreamTrimmerTest, KeepsBackBoundedBytesDuringALongRun) {
  RecordingSink sink;
  StreamTrimmer trimmer(sink);
  trimmer.Feed("a");
  std::size_t fed = 1;
  const std::string piece = std::string(997, ' ') + "\xE3\x80\x80";  // 1000 bytes
  for (int i = 0; i < 1000; ++i) {
    trimmer.Feed(piece);
    fed += piece.size();
    ASSERT_LE(fed - sink.message.size(), StreamTrimmer::kDefaultHoldLimit + 2) << i;
  }
  trimmer.Finish();
  EXPECT_EQ(sink.message, "a");
}

TEST(StreamTrimmerTest, SavesStateOnlyForARunLongerThanTheHoldLimit) {
  for (const std::size_t length : {8, 9}) {
    RecordingSink sink;
    StreamTrimmer trimmer(sink, /*hold_limit=*/8);
    const std::string run(length, ' ');
    trimmer.Feed("a");
    trimmer.Feed(run);
    EXPECT_EQ(sink.saved == std::string::npos, length == 8) << length;
    EXPECT_EQ(sink.message, length == 8 ? "a" : "a" + run) << length;
    trimmer.Feed("b");
    trimmer.Finish();
    EXPECT_EQ(sink.message, "a" + run + "b") << length;
  }
}

}  // namespace
}  // namespace sumbox::test
