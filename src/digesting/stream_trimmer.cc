#include "digesting/stream_trimmer.h"

#include <cstdint>
#include <cstring>

#include "digesting/white_space.h"
#include "text/utf8.h"

namespace sumbox {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsLead(char c) { return static_cast<unsigned char>(c) >= 0xC0; }

// How many bytes at the end of `data` to keep back because the next piece may
// complete them into an encoding of white space.  Such an encoding is at most
// three bytes long and starts with a byte of at least 0xC0 when it is longer
// than one, so it can only be cut after its first or second byte.  Keeping
// back a little more than needed is harmless.
std::size_t UndecidedTail(std::string_view data) {
  const std::size_t n = data.size();
  if (n >= 1 && IsLead(data[n - 1])) return 1;
  if (n >= 2 && IsLead(data[n - 2]) && IsContinuation(data[n - 1])) return 2;
  return 0;
}

bool IsAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether the kBlock bytes at `p` are all ASCII white space.  Without an early
// exit the compiler checks them together.
constexpr std::size_t kBlock = 16;
bool IsAsciiWhiteSpaceBlock(const char* p) {
  bool all = true;
  for (std::size_t j = 0; j < kBlock; ++j) all &= IsAsciiWhiteSpace(p[j]);
  return all;
}

// Which sequences of two and three bytes are well-formed encodings of white
// space, looked up by their bytes rather than decoded, so that long runs of
// any white space go about as fast as other text.  Row r holds one bit per
// value of the last byte's low six bits: rows 0-31 are the two-byte sequences
// by first byte (0xC0-0xDF), rows 32 on the three-byte ones by first byte
// (0xE0-0xEF) and second.  A row is filled from
// DecodeUtf8 and IsWhiteSpace the first time it is looked at: most runs touch
// a few rows, and a short run pays for none of the others.  Shared by every
// trimmer: the program has one thread.
constexpr std::size_t kRows = 32 + 16 * 64;
constinit std::uint64_t g_white_bits[kRows] = {};
constinit std::uint64_t g_rows_filled[(kRows + 63) / 64] = {};

// Out of line, so that looking up a filled row stays a few instructions.
[[gnu::noinline]] void FillRow(std::size_t row) {
  char bytes[3];
  std::size_t length;
  if (row < 32) {
    length = 2;
    bytes[0] = static_cast<char>(0xC0 + row);
  } else {
    length = 3;
    bytes[0] = static_cast<char>(0xE0 + ((row - 32) >> 6));
    bytes[1] = static_cast<char>(0x80 + ((row - 32) & 63));
  }
  std::uint64_t bits = 0;
  for (unsigned t = 0; t < 64; ++t) {
    bytes[length - 1] = static_cast<char>(0x80 | t);
    const Utf8Char c = DecodeUtf8(std::string_view(bytes, length));
    if (c.valid && IsWhiteSpace(c.code_point)) bits |= std::uint64_t{1} << t;
  }
  g_white_bits[row] = bits;
  g_rows_filled[row >> 6] |= std::uint64_t{1} << (row & 63);
}

inline bool WhiteBit(std::size_t row, unsigned char last) {
  if (!((g_rows_filled[row >> 6] >> (row & 63)) & 1)) FillRow(row);
  return (g_white_bits[row] >> (last & 63)) & 1;
}

unsigned char Byte(std::string_view data, std::size_t i) {
  return static_cast<unsigned char>(data[i]);
}

// The length of the encoding of white space that begins at data[i], or 0.
std::size_t WhiteSpaceAt(std::string_view data, std::size_t i) {
  const unsigned char b = Byte(data, i);
  const std::size_t left = data.size() - i;
  if (b < 0x80) return IsAsciiWhiteSpace(static_cast<char>(b));
  if (b < 0xC0 || b >= 0xF0 || left < 2 || !IsContinuation(data[i + 1])) return 0;
  if (b < 0xE0) return WhiteBit(b - 0xC0, Byte(data, i + 1)) ? 2 : 0;
  if (left < 3 || !IsContinuation(data[i + 2])) return 0;
  return WhiteBit(32 + ((b & 0x0F) << 6 | (Byte(data, i + 1) & 63)), Byte(data, i + 2)) ? 3 : 0;
}

// The length of the encoding of white space that ends at data[end - 1], or 0.
// Only the sequence from the last byte that is no continuation byte can be
// whole; longer sequences are no white space.
std::size_t WhiteSpaceBefore(std::string_view data, std::size_t end) {
  const unsigned char b = Byte(data, end - 1);
  if (b < 0x80) return IsAsciiWhiteSpace(static_cast<char>(b));
  if (b >= 0xC0 || end < 2) return 0;
  if (!IsContinuation(data[end - 2])) {
    const unsigned char lead = Byte(data, end - 2);
    return lead >= 0xC0 && lead < 0xE0 && WhiteBit(lead - 0xC0, b) ? 2 : 0;
  }
  if (end < 3) return 0;
  const unsigned char lead = Byte(data, end - 3);
  return lead >= 0xE0 && lead < 0xF0 &&
                 WhiteBit(32 + ((lead & 0x0F) << 6 | (Byte(data, end - 2) & 63)), b)
             ? 3
             : 0;
}

// A run of white space is mostly one pattern repeated: once kChunk bytes of it
// are known to be whole encodings of white space, bytes equal to them are too,
// so a run is compared with what precedes it chunk by chunk, and decoded only
// where that fails.
constexpr std::size_t kChunk = 64;

// Where the longest prefix of white space of `data` ends.
std::size_t LeadingEnd(std::string_view data) {
  const char* const d = data.data();
  const std::size_t n = data.size();
  std::size_t i = 0;
  std::size_t known = 0;  // d[known, i) is whole encodings of white space
  while (i < n) {
    if (const std::size_t len = i - known; len >= kChunk) {
      known = i;
      if (len <= n - i && std::memcmp(d + i, d + i - len, len) == 0) {
        i += len;
        continue;
      }
    }
    if (n - i >= kBlock && IsAsciiWhiteSpace(d[i]) && IsAsciiWhiteSpaceBlock(d + i)) {
      i += kBlock;
      continue;
    }
    const std::size_t w = WhiteSpaceAt(data, i);
    if (w == 0) break;
    i += w;
  }
  return i;
}

// Where the longest suffix of white space of `data` begins.
std::size_t TrailingBegin(std::string_view data) {
  const char* const d = data.data();
  std::size_t end = data.size();
  std::size_t known = end;  // d[end, known) is whole encodings of white space
  while (end > 0) {
    if (const std::size_t len = known - end; len >= kChunk) {
      known = end;
      if (len <= end && std::memcmp(d + end - len, d + end, len) == 0) {
        end -= len;
        continue;
      }
    }
    if (end >= kBlock && IsAsciiWhiteSpace(d[end - 1]) &&
        IsAsciiWhiteSpaceBlock(d + end - kBlock)) {
      end -= kBlock;
      continue;
    }
    const std::size_t w = WhiteSpaceBefore(data, end);
    if (w == 0) break;
    end -= w;
  }
  return end;
}

}  // namespace

void StreamTrimmer::Feed(std::string_view piece) {
  if (!tail_.empty()) {
    // The bytes kept back can only be completed by continuation bytes, so
    // the piece settles them within its first two bytes.
    std::size_t p = 0;
    while (p < piece.size() && IsContinuation(piece[p]) && UndecidedTail(tail_) != 0) {
      tail_.push_back(piece[p]);
      ++p;
    }
    piece.remove_prefix(p);
    if (piece.empty()) {
      const std::size_t keep = UndecidedTail(tail_);
      Scan(std::string_view(tail_).substr(0, tail_.size() - keep));
      tail_.erase(0, tail_.size() - keep);
      return;
    }
    // No encoding of white space crosses into a byte that is no
    // continuation byte, nor past a tail that is settled.
    Scan(tail_);
    tail_.clear();
  }
  const std::size_t keep = UndecidedTail(piece);
  Scan(piece.substr(0, piece.size() - keep));
  tail_.assign(piece.substr(piece.size() - keep));
}

void StreamTrimmer::Finish() {
  // At the end an incomplete sequence is no character, so no white space.
  Scan(tail_);
  tail_.clear();
  if (overflowed_) sink_.RollBack();
  overflowed_ = false;
  held_.clear();
}

void StreamTrimmer::Scan(std::string_view data) {
  if (data.empty()) return;
  // No encoding of white space crosses the ends of `data`, so its runs at
  // both ends are those the whole input has there.  Found from the end
  // first, they are found once: they meet only when `data` is all white.
  const std::size_t end = TrailingBegin(data);
  if (end == 0) {  // white space only
    if (!leading_) Hold(data);
    return;
  }
  const std::size_t begin = leading_ ? LeadingEnd(data) : 0;
  leading_ = false;
  KeepHeld();
  sink_.Append(data.substr(begin, end - begin));
  Hold(data.substr(end));
}

void StreamTrimmer::Hold(std::string_view run) {
  if (run.empty()) return;
  if (overflowed_) {
    sink_.Append(run);
    return;
  }
  if (held_.size() + run.size() <= hold_limit_) {
    held_.append(run);
    return;
  }
  sink_.SaveState();
  overflowed_ = true;
  sink_.Append(held_);
  held_.clear();
  sink_.Append(run);
}

void StreamTrimmer::KeepHeld() {
  if (overflowed_) {
    overflowed_ = false;  // the run is in the sink already
    return;
  }
  if (held_.empty()) return;
  sink_.Append(held_);
  held_.clear();
}

void DigestSink::SaveState() {
  if (!saved_) saved_.emplace(live_.algorithm());
  saved_->CopyFrom(live_);
}

void DigestSink::RollBack() { live_.CopyFrom(*saved_); }

}  // namespace sumbox
