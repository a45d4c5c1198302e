#include "expansion/name_pattern.h"

#include <utility>

#include "text/utf8.h"

namespace sumbox {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// One bracket item end at `*pos`: a character, possibly escaped.  False
// when it is missing, is an unescaped "]" or "-", or is not valid UTF-8.
bool ParseBracketChar(std::string_view pattern, std::size_t* pos, char32_t* out) {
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

}  // namespace

std::size_t FindWildcard(std::string_view text) { return text.find_first_of("*?[\\"); }

NamePattern::NamePattern(std::string_view pattern) {
  // At most one element a byte: room made once, not grown step by step as
  // the pattern is read.
  elements_.reserve(pattern.size());
  std::size_t pos = 0;
  while (pos < pattern.size()) pos = ParseChunk(pattern, pos);
}

std::size_t NamePattern::ParseChunk(std::string_view pattern, std::size_t pos) {
  Chunk chunk = {false, false, elements_.size(), 0};
  while (pos < pattern.size() && pattern[pos] == '*') {
    chunk.star = true;
    ++pos;
  }
  while (pos < pattern.size() && pattern[pos] != '*') {
    Element element = {Element::kByte, static_cast<unsigned char>(pattern[pos])};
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

bool NamePattern::ParseBracket(std::string_view pattern, std::size_t* pos, Element* element) {
  std::size_t p = *pos + 1;  // past "["
  const bool negated = p < pattern.size() && pattern[p] == '^';
  if (negated) ++p;
  BracketSet set;
  for (bool first = true;; first = false) {
    if (p >= pattern.size()) return false;  // never closed
    if (pattern[p] == ']' && !first) {
      ++p;
      break;
    }
    BracketSet::Range item;
    if (!ParseBracketChar(pattern, &p, &item.lo)) return false;
    item.hi = item.lo;
    if (p < pattern.size() && pattern[p] == '-') {
      ++p;
      if (!ParseBracketChar(pattern, &p, &item.hi)) return false;
    }
    set.Add(item);
  }
  set.Finish(negated);
  element->kind = Element::kBracket;
  element->bracket = brackets_.size();
  brackets_.push_back(std::move(set));
  *pos = p;
  return true;
}

std::size_t NamePattern::MatchChunkAt(const Chunk& chunk, std::string_view name,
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
    if (element.kind == Element::kBracket && !brackets_[element.bracket].Accepts(c.code_point))
      return kNone;
    pos += c.length;
  }
  return pos;
}

MatchResult NamePattern::Match(std::string_view name) const {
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

}  // namespace sumbox
