// The name matcher on a pattern and a name split from the input at its first
// NUL byte, against a plain reference that re-reads the pattern text for
// every test, against the matcher that searches each bracket's items one by
// one, and against properties that follow from the rules.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expansion/name_pattern.h"
#include "fuzz_util.h"
#include "item_by_item_pattern.h"
#include "test_values.h"

namespace sumbox::fuzz {
namespace {

using test::MatchName;

constexpr MatchResult kYes = MatchResult::kMatched;
constexpr MatchResult kNo = MatchResult::kNotMatched;
constexpr MatchResult kBad = MatchResult::kMalformed;

// One character of a name: a well-formed sequence, or else one byte read as
// U+FFFD.
std::size_t NameChar(std::string_view name, std::size_t pos, char32_t* cp) {
  const std::size_t length = DecodeStrict(name.substr(pos), cp);
  if (length > 0) return length;
  *cp = 0xFFFD;
  return 1;
}

// One end of a bracket item at `*q`: false when it is missing, an unescaped
// "]" or "-", a backslash with nothing after it, or not valid UTF-8.
bool BracketEnd(std::string_view p, std::size_t* q, char32_t* cp) {
  if (*q >= p.size() || p[*q] == ']' || p[*q] == '-') return false;
  if (p[*q] == '\\') ++*q;
  const std::size_t length = DecodeStrict(p.substr(std::min(*q, p.size())), cp);
  if (length == 0) return false;
  *q += length;
  return true;
}

// Parses the bracket expression at p[*q] == '['.  Returns false when it is
// malformed; otherwise moves `*q` past it and, when `c` is given, tells
// whether it accepts the character.
bool Bracket(std::string_view p, std::size_t* q, std::optional<char32_t> c, bool* accepts) {
  std::size_t i = *q + 1;
  const bool negated = i < p.size() && p[i] == '^';
  if (negated) ++i;
  bool covered = false;
  for (int items = 0;; ++items) {
    if (i >= p.size()) return false;
    if (p[i] == ']' && items > 0) break;
    char32_t lo, hi;
    if (!BracketEnd(p, &i, &lo)) return false;
    hi = lo;
    if (i < p.size() && p[i] == '-') {
      ++i;
      if (!BracketEnd(p, &i, &hi)) return false;
    }
    if (c && lo <= *c && *c <= hi) covered = true;
  }
  *q = i + 1;
  *accepts = covered != negated;
  return true;
}

struct RefChunk {
  bool star;
  bool malformed;
  std::string_view text;
};

// Cuts at each "*" outside brackets and not escaped.  A malformed element
// ends the cutting: the chunk holding it can never match, so what follows
// it is never reached.
std::vector<RefChunk> Chunks(std::string_view p) {
  std::vector<RefChunk> chunks;
  std::size_t q = 0;
  while (q < p.size() || chunks.empty()) {
    RefChunk chunk = {false, false, {}};
    while (q < p.size() && p[q] == '*') chunk.star = true, ++q;
    const std::size_t start = q;
    while (q < p.size() && p[q] != '*' && !chunk.malformed) {
      bool ignored;
      if (p[q] == '\\') {
        chunk.malformed = q + 1 == p.size();
        q += 2;
      } else if (p[q] == '[') {
        chunk.malformed = !Bracket(p, &q, std::nullopt, &ignored);
      } else {
        ++q;
      }
    }
    chunk.text = p.substr(start, std::min(q, p.size()) - start);
    chunks.push_back(chunk);
    if (chunk.malformed) break;
  }
  return chunks;
}

// Where the well-formed chunk `c` ends when matched at `pos`, or npos.
std::size_t ChunkAt(std::string_view c, std::string_view name, std::size_t pos) {
  for (std::size_t q = 0; q < c.size();) {
    if (pos >= name.size()) return std::string_view::npos;
    char32_t cp;
    if (c[q] == '?') {
      pos += NameChar(name, pos, &cp);
      ++q;
    } else if (c[q] == '[') {
      const std::size_t length = NameChar(name, pos, &cp);
      bool accepts = false;
      Bracket(c, &q, cp, &accepts);
      if (!accepts) return std::string_view::npos;
      pos += length;
    } else {
      if (c[q] == '\\') ++q;
      if (name[pos] != c[q]) return std::string_view::npos;
      ++pos, ++q;
    }
  }
  return pos;
}

MatchResult Reference(std::string_view p, std::string_view name) {
  const std::vector<RefChunk> chunks = Chunks(p);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const RefChunk& c = chunks[i];
    if (c.malformed) return kBad;
    if (!c.star) {
      pos = ChunkAt(c.text, name, pos);
      if (pos == std::string_view::npos) return kNo;
      continue;
    }
    if (c.text.empty()) return kYes;  // trailing stars
    const bool last = i + 1 == chunks.size();
    std::size_t end = std::string_view::npos;
    for (std::size_t start = pos; start <= name.size() && end == std::string_view::npos; ++start) {
      end = ChunkAt(c.text, name, start);
      if (last && end != name.size()) end = std::string_view::npos;
    }
    if (end == std::string_view::npos) return kNo;
    pos = end;
  }
  return pos == name.size() ? kYes : kNo;
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) out += {'\\', c};
  return out;
}

}  // namespace

// C linkage gives the entry points libFuzzer looks for their plain names.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = AsText(data, size);
  const std::size_t nul = text.find('\0');
  const std::string_view pattern = text.substr(0, nul);
  const std::string_view name = nul == std::string_view::npos ? "" : text.substr(nul + 1);

  const MatchResult result = MatchName(pattern, name);
  FUZZ_CHECK(result == Reference(pattern, name));
  FUZZ_CHECK(result == test::ItemByItemPattern(pattern).Match(name));

  // One parsed pattern serves many names, the same each time.
  const NamePattern parsed(pattern);
  FUZZ_CHECK(parsed.Match(name) == result);
  FUZZ_CHECK(parsed.Match(pattern) == MatchName(pattern, pattern));
  FUZZ_CHECK(parsed.Match(pattern) == test::ItemByItemPattern(pattern).Match(pattern));
  FUZZ_CHECK(parsed.Match(name) == result);

  if (!HasWildcard(pattern)) FUZZ_CHECK(result == (pattern == name ? kYes : kNo));
  // Only brackets and a final backslash can be malformed.
  if (result == kBad) {
    FUZZ_CHECK(pattern.find('[') != std::string_view::npos || pattern.back() == '\\');
  }
  // A match reaches and parses every chunk, so no name finds the pattern malformed.
  if (result == kYes) {
    FUZZ_CHECK(MatchName(pattern, "") != kBad);
    FUZZ_CHECK(MatchName(pattern, pattern) != kBad);
    FUZZ_CHECK(MatchName("*" + std::string(pattern), name) == kYes);
    FUZZ_CHECK(MatchName(std::string(pattern) + "*", std::string(name) + "tail") == kYes);
  }
  FUZZ_CHECK(MatchName("*", name) == kYes);
  const std::string escaped = Escaped(name);
  FUZZ_CHECK(MatchName(escaped, name) == kYes);
  FUZZ_CHECK(MatchName(escaped, pattern) == (pattern == name ? kYes : kNo));
  return 0;
}

}  // namespace sumbox::fuzz
