// A name matcher that searches a bracket's items one by one for every
// character it tests: the same parsing and matching as NamePattern, without
// the compiled brackets.  For the tests and the pattern fuzzer only, as the
// oracle the compiled matcher must agree with on every pattern and name.
#ifndef SUMBOX_TESTS_ITEM_BY_ITEM_PATTERN_H_
#define SUMBOX_TESTS_ITEM_BY_ITEM_PATTERN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "expansion/name_pattern.h"
#include "text/utf8.h"

namespace sumbox::test {

class ItemByItemPattern {
 public:
  explicit ItemByItemPattern(std::string_view pattern);

  // kMalformed when matching reaches a chunk that does not parse; chunks
  // after a failing one are never looked at.
  MatchResult Match(std::string_view name) const;

 private:
  static constexpr std::size_t kNone = std::string_view::npos;

  // One bracket item end at `*pos`: a character, possibly escaped.  False
  // when it is missing, is an unescaped "]" or "-", or is not valid UTF-8.
  static bool ParseBracketChar(std::string_view pattern, std::size_t* pos, char32_t* out) {
    if (*pos >= pattern.size()) return false;
    const char c = pattern[*pos];
    if (c == ']' || c == '-') return false;
    if (c == '\\' && ++*pos >= pattern.size()) return false;
    const Utf8Char decoded = DecodeUtf8(pattern.substr(*pos));
    if (!decoded.valid) return false;
    *out = decoded.code_point;
    *pos += decoded.length;
    return true;
  }

  struct Range {
    char32_t lo, hi;
  };
  struct Element {
    enum Kind : std::uint8_t { kByte, kAnyChar, kBracket } kind;
    unsigned char byte;     // kByte
    bool negated;           // kBracket
    std::size_t first = 0;  // kBracket: its items are ranges_[first, first + count)
    std::size_t count = 0;
  };
  struct Chunk {
    bool star;  // one or more "*" stood before it
    bool malformed;
    std::size_t first = 0;  // elements_[first, first + count)
    std::size_t count = 0;
  };

  // Parses the chunk starting at `pos`, appending it; returns where the next
  // chunk starts, or the end after a malformed chunk (nothing after it counts).
  std::size_t ParseChunk(std::string_view pattern, std::size_t pos);
  bool ParseBracket(std::string_view pattern, std::size_t* pos, Element* element);
  // The end of `chunk` matched at `pos`, or npos when it does not match there.
  std::size_t MatchChunkAt(const Chunk& chunk, std::string_view name, std::size_t pos) const;
  bool BracketCovers(const Element& element, char32_t c) const;

  std::vector<Chunk> chunks_;
  std::vector<Element> elements_;
  std::vector<Range> ranges_;
};

inline ItemByItemPattern::ItemByItemPattern(std::string_view pattern) {
  std::size_t pos = 0;
  while (pos < pattern.size()) pos = ParseChunk(pattern, pos);
}

inline std::size_t ItemByItemPattern::ParseChunk(std::string_view pattern, std::size_t pos) {
  Chunk chunk = {false, false, elements_.size(), 0};
  while (pos < pattern.size() && pattern[pos] == '*') {
    chunk.star = true;
    ++pos;
  }
  while (pos < pattern.size() && pattern[pos] != '*') {
    Element element = {Element::kByte, static_cast<unsigned char>(pattern[pos]), false};
    switch (pattern[pos]) {
      case '\\':
        if (pos + 1 == pattern.size()) {
          chunk.malformed = true;
        } else {
          element.byte = static_cast<unsigned char>(pattern[pos + 1]);
          pos += 2;
        }
        break;
      case '?':
        element.kind = Element::kAnyChar;
        ++pos;
        break;
      case '[':
        chunk.malformed = !ParseBracket(pattern, &pos, &element);
        break;
      default:
        ++pos;
        break;
    }
    if (chunk.malformed) break;
    elements_.push_back(element);
  }
  chunk.count = elements_.size() - chunk.first;
  chunks_.push_back(chunk);
  // Matching stops at a malformed chunk, so whatever follows it is never needed.
  return chunk.malformed ? pattern.size() : pos;
}

inline bool ItemByItemPattern::ParseBracket(std::string_view pattern, std::size_t* pos,
                                            Element* element) {
  std::size_t p = *pos + 1;  // past "["
  element->kind = Element::kBracket;
  element->negated = p < pattern.size() && pattern[p] == '^';
  if (element->negated) ++p;
  element->first = ranges_.size();
  for (;;) {
    if (p >= pattern.size()) return false;  // never closed
    if (pattern[p] == ']' && ranges_.size() > element->first) {
      ++p;
      break;
    }
    Range range;
    if (!ParseBracketChar(pattern, &p, &range.lo)) return false;
    range.hi = range.lo;
    if (p < pattern.size() && pattern[p] == '-') {
      ++p;
      if (!ParseBracketChar(pattern, &p, &range.hi)) return false;
    }
    ranges_.push_back(range);
  }
  element->count = ranges_.size() - element->first;
  *pos = p;
  return true;
}

inline bool ItemByItemPattern::BracketCovers(const Element& element, char32_t c) const {
  for (std::size_t i = element.first; i < element.first + element.count; ++i) {
    if (ranges_[i].lo <= c && c <= ranges_[i].hi) return true;
  }
  return false;
}

inline std::size_t ItemByItemPattern::MatchChunkAt(const Chunk& chunk, std::string_view name,
                                                   std::size_t pos) const {
  for (std::size_t i = chunk.first; i < chunk.first + chunk.count; ++i) {
    if (pos >= name.size()) return kNone;
    const Element& element = elements_[i];
    if (element.kind == Element::kByte) {
      if (static_cast<unsigned char>(name[pos]) != element.byte) return kNone;
      ++pos;
      continue;
    }
    // One character: a well-formed sequence, or else one byte standing for U+FFFD.
    const Utf8Char c = DecodeUtf8(name.substr(pos));
    if (element.kind == Element::kBracket &&
        BracketCovers(element, c.code_point) == element.negated)
      return kNone;
    pos += c.length;
  }
  return pos;
}

inline MatchResult ItemByItemPattern::Match(std::string_view name) const {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const Chunk& chunk = chunks_[i];
    if (chunk.malformed) return MatchResult::kMalformed;
    if (!chunk.star) {
      pos = MatchChunkAt(chunk, name, pos);
      if (pos == kNone) return MatchResult::kNotMatched;
      continue;
    }
    if (chunk.count == 0) return MatchResult::kMatched;  // trailing "*" takes the rest
    // The first position that matches is kept for good; only the last chunk
    // has to end exactly at the end of the name.
    const bool last = i + 1 == chunks_.size();
    std::size_t end = kNone;
    for (std::size_t start = pos; start <= name.size(); ++start) {
      end = MatchChunkAt(chunk, name, start);
      if (end != kNone && (!last || end == name.size())) break;
      end = kNone;
    }
    if (end == kNone) return MatchResult::kNotMatched;
    pos = end;
  }
  return pos == name.size() ? MatchResult::kMatched : MatchResult::kNotMatched;
}

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_ITEM_BY_ITEM_PATTERN_H_
