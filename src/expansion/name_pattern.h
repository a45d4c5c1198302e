// Name patterns: "*", "?", "[...]" and backslash escapes, matched against one
// directory entry name.  Pure; no file-system access.
//
// The matcher does not backtrack: the pattern is cut into chunks at each "*"
// outside brackets, and a starred chunk is taken at the first position where
// it matches (only the last chunk must also reach the end of the name).
#ifndef SUMBOX_EXPANSION_NAME_PATTERN_H_
#define SUMBOX_EXPANSION_NAME_PATTERN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "expansion/bracket_set.h"

namespace sumbox {

enum class MatchResult { kMatched, kNotMatched, kMalformed };

// Where `text` first holds "*", "?", "[" or a backslash, the characters that
// make an operand or a component a pattern to expand rather than a literal
// path; npos when it holds none.
std::size_t FindWildcard(std::string_view text);
inline bool HasWildcard(std::string_view text) {
  return FindWildcard(text) != std::string_view::npos;
}

// A pattern parsed once, its brackets compiled, to be tested against many
// names.
class NamePattern {
 public:
  explicit NamePattern(std::string_view pattern);

  // kMalformed when matching reaches a chunk that does not parse; chunks
  // after a failing one are never looked at.
  MatchResult Match(std::string_view name) const;

 private:
  struct Element {
    enum Kind : std::uint8_t { kByte, kAnyChar, kBracket } kind;
    unsigned char byte;       // kByte
    std::size_t bracket = 0;  // kBracket: brackets_[bracket]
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
  // Parses and compiles the bracket expression at `*pos`; false when it is
  // malformed.
  bool ParseBracket(std::string_view pattern, std::size_t* pos, Element* element);
  // The end of `chunk` matched at `pos`, or npos when it does not match there.
  std::size_t MatchChunkAt(const Chunk& chunk, std::string_view name, std::size_t pos) const;

  std::vector<Chunk> chunks_;
  std::vector<Element> elements_;
  std::vector<BracketSet> brackets_;
};

}  // namespace sumbox

#endif  // SUMBOX_EXPANSION_NAME_PATTERN_H_
