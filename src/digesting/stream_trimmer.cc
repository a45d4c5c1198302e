#include "digesting/stream_trimmer.h"

#include "digesting/white_space.h"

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

// Long runs are mostly ASCII white space; a plain loop tells them apart much
// faster than decoding each byte.
bool IsAsciiWhiteSpaceOnly(std::string_view data) {
  for (const char c : data) {
    if (c != ' ' && (c < '\t' || c > '\r')) return false;
  }
  return true;
}

}  // namespace

void StreamTrimmer::Feed(std::string_view piece) {
  // Settle the bytes kept back from the last piece, one new byte at a time;
  // it takes at most two unless new bytes start undecided tails themselves.
  while (!tail_.empty() && !piece.empty()) {
    tail_.push_back(piece.front());
    piece.remove_prefix(1);
    const std::size_t keep = UndecidedTail(tail_);
    Scan(std::string_view(tail_).substr(0, tail_.size() - keep));
    tail_.erase(0, tail_.size() - keep);
  }
  if (!tail_.empty()) return;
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
  if (IsAsciiWhiteSpaceOnly(data)) {
    if (!leading_) Hold(data);
    return;
  }
  // No encoding of white space crosses the ends of `data`, so trimming it
  // alone finds its runs at both ends as the whole input would have them.
  const std::string_view kept = TrimWhiteSpace(data);
  if (kept.empty()) {  // white space only
    if (!leading_) Hold(data);
    return;
  }
  const char* const begin = leading_ ? kept.data() : data.data();
  const char* const end = kept.data() + kept.size();
  leading_ = false;
  KeepHeld();
  sink_.Append(std::string_view(begin, static_cast<std::size_t>(end - begin)));
  Hold(std::string_view(end, static_cast<std::size_t>(data.data() + data.size() - end)));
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

}  // namespace sumbox
