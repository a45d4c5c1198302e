#include "trimming/stream_trimmer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "trimming/white_space.h"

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

// The UTF-8 encoding of a code point below U+10000, as all white space is.
struct Encoding {
  unsigned char bytes[3];
  std::size_t length;
};
constexpr Encoding EncodeUtf8(char32_t c) {
  const auto byte = [](char32_t b) { return static_cast<unsigned char>(b); };
  if (c < 0x80) return {{byte(c)}, 1};
  if (c < 0x800) return {{byte(0xC0 | c >> 6), byte(0x80 | (c & 63))}, 2};
  return {{byte(0xE0 | c >> 12), byte(0x80 | (c >> 6 & 63)), byte(0x80 | (c & 63))}, 3};
}

// A byte-level automaton for "a concatenation of encodings of white space",
// built from kWhiteSpace alone.  Its plain states are 0, between characters,
// and one for each distinct beginning of a multi-byte encoding.  Where a byte
// fails, the automaton restarts: it takes that byte from state 0 instead, and
// when that fails too, starts again at state 0 after it.
constexpr std::size_t kMaxStates = 16;
struct Trie {
  int next[kMaxStates][256];  // -1 where the byte fails
  std::size_t states;
};
constexpr Trie BuildTrie() {
  Trie t{};
  for (auto& row : t.next) {
    for (int& to : row) to = -1;
  }
  t.states = 1;
  for (const char32_t c : kWhiteSpace) {
    const Encoding e = EncodeUtf8(c);
    int state = 0;
    for (std::size_t k = 0; k + 1 < e.length; ++k) {
      int& to = t.next[state][e.bytes[k]];
      if (to < 0) to = static_cast<int>(t.states++);
      state = to;
    }
    t.next[state][e.bytes[e.length - 1]] = 0;
  }
  return t;
}
constexpr Trie kTrie = BuildTrie();
static_assert(kTrie.states <= kMaxStates);

// A state is the offset of its row in kNext, so that a step is an add and a
// load.  Each plain state has a twin, from kRestarted on, that says the pass
// has restarted: a restart leads to a twin and twins lead only to twins, so
// a pass's last state tells whether it restarted at all without a test per
// byte.
using State = std::uint16_t;
constexpr State kRestarted = kTrie.states * 256;
bool AtBoundary(State s) { return s == 0 || s == kRestarted; }

struct Automaton {
  State next[2 * kTrie.states * 256];
  bool ends[256];  // whether the byte can end an encoding of white space
};
constexpr Automaton BuildAutomaton() {
  Automaton a{};
  for (std::size_t s = 0; s < kTrie.states; ++s) {
    for (std::size_t b = 0; b < 256; ++b) {
      const int to = kTrie.next[s][b];
      const int from_0 = kTrie.next[0][b];
      const std::size_t row = to >= 0 ? to : kTrie.states + (from_0 >= 0 ? from_0 : 0);
      a.next[s * 256 + b] = static_cast<State>(row * 256);
      a.next[kRestarted + s * 256 + b] = static_cast<State>(row % kTrie.states * 256 + kRestarted);
      if (to == 0) a.ends[b] = true;
    }
  }
  return a;
}
constexpr Automaton kAutomaton = BuildAutomaton();

constexpr std::size_t kNone = ~std::size_t{0};

// Runs the automaton over d[a, b) from state 0, one step at a time, and
// returns where it last started again, or kNone.
std::size_t LastRestart(const unsigned char* d, std::size_t a, std::size_t b) {
  std::size_t restart = kNone;
  State s = 0;
  for (std::size_t i = a; i < b; ++i) {
    s = kAutomaton.next[std::size_t{s} + d[i]];
    if (s >= kRestarted) {
      restart = kAutomaton.next[d[i]] >= kRestarted ? i + 1 : i;  // failed from state 0 too
      s = static_cast<State>(s - kRestarted);
    }
  }
  return restart;
}

struct PassEnd {
  std::size_t restart;  // where it last started again, or kNone
  bool at_boundary;     // whether it ended between characters
};

// Runs the automaton over d[a, b) from state 0.  A step's load waits for the
// one before, so the region is cut into parts that are run side by side, at
// bytes that are no continuation bytes.  From such a byte a part runs as the
// pass over the whole region would, except that a pass arriving inside an
// encoding fails and restarts there; so the parts' ends combine into the
// whole pass's.  Only a part that restarted is run again, to find where.
PassEnd Pass(const unsigned char* d, std::size_t a, std::size_t b) {
  constexpr std::size_t kParts = 8;
  std::size_t cut[kParts + 1];
  cut[0] = a;
  cut[kParts] = b;
  for (std::size_t k = 1; k < kParts; ++k) {
    std::size_t c = std::max(cut[k - 1], a + (b - a) / kParts * k);
    while (c < b && IsContinuation(static_cast<char>(d[c]))) ++c;
    cut[k] = c;
  }
  std::size_t common = b - a;
  for (std::size_t k = 0; k < kParts; ++k) common = std::min(common, cut[k + 1] - cut[k]);
  const auto step = [d](State s, std::size_t i) { return kAutomaton.next[std::size_t{s} + d[i]]; };
  State s[kParts] = {};
  for (std::size_t j = 0; j < common; ++j) {
    // Unrolled, the parts' states stay in registers.
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kParts; ++k) s[k] = step(s[k], cut[k] + j);
  }
  for (std::size_t k = 0; k < kParts; ++k) {
    for (std::size_t i = cut[k] + common; i < cut[k + 1]; ++i) s[k] = step(s[k], i);
  }
  PassEnd end = {kNone, true};
  std::size_t last = kParts;  // the part in which the pass last restarted
  for (std::size_t k = 0; k < kParts; ++k) {
    if (cut[k] == cut[k + 1]) continue;
    if (!end.at_boundary) {  // restarts at cut[k], or in part k when that byte fails from 0
      end.restart = cut[k];
      last = kParts;
    }
    if (s[k] >= kRestarted) last = k;
    end.at_boundary = AtBoundary(s[k]);
  }
  if (last < kParts) end.restart = LastRestart(d, cut[last], cut[last + 1]);
  return end;
}

// The shortest window TrailingBegin runs a pass over: at least three bytes,
// the longest encoding of white space, and enough for its parts to run side by
// side.
constexpr std::size_t kMinWindow = 64;

const unsigned char* Bytes(std::string_view data) {
  return reinterpret_cast<const unsigned char*>(data.data());
}

// Where the longest prefix of white space of `data` ends.  Run once per
// input, on one piece at most, so one step at a time.
std::size_t LeadingEnd(std::string_view data) {
  const unsigned char* const d = Bytes(data);
  std::size_t boundary = 0;
  State s = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    s = kAutomaton.next[s + d[i]];
    if (s >= kRestarted) break;
    if (s == 0) boundary = i + 1;
  }
  return boundary;
}

// Where the longest suffix of white space of `data` begins.  A forward pass
// over the whole of `data` would find it: it begins where the pass last
// started again, if the pass ends between characters, since a run of white
// space begins with a byte that is no continuation byte, at which any pass
// still inside an encoding fails, and after which no pass restarts.  So the
// pass is run over windows that end where the run is known to begin, each as
// long as the run found so far, while a window's pass never restarts (the
// run may begin before the window).
std::size_t TrailingBegin(std::string_view data) {
  const unsigned char* const d = Bytes(data);
  const std::size_t n = data.size();
  std::size_t end = n;  // d[end, n) is white space, and no pass from `end` restarts
  if (end == 0 || !kAutomaton.ends[d[end - 1]]) return end;
  while (end > 0) {
    // Bytes equal to whole characters of the run found so far are white
    // space too, so a run of one character repeated goes at memcmp's speed.
    // Within the run, a byte that is no continuation byte begins a character.
    std::size_t span = std::min(end, n - end);
    while (end + span < n && IsContinuation(static_cast<char>(d[end + span]))) --span;
    if (span >= kMinWindow && std::memcmp(d + end - span, d + end, span) == 0) {
      end -= span;
      continue;
    }
    const std::size_t window = std::min(end, std::max(n - end, kMinWindow));
    std::size_t w = end - window;
    if (w > 0) {
      while (w < end && IsContinuation(static_cast<char>(d[w]))) ++w;
      // An encoding of white space ending at d[end - 1] would begin in the window.
      if (w == end) return end;
    }
    const PassEnd pass = Pass(d, w, end);
    if (!pass.at_boundary) return end;
    if (pass.restart != kNone) return pass.restart;
    end = w;
  }
  return 0;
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

}  // namespace sumbox
