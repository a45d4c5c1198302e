#include "digesting/white_space.h"

#include <cstddef>

#include "text/utf8.h"

namespace sumbox {

namespace {

// The length of the well-formed encoding of white space that `text` begins
// with, or 0.
std::size_t WhiteSpaceAtStart(std::string_view text) {
  const Utf8Char c = DecodeUtf8(text);
  return c.valid && IsWhiteSpace(c.code_point) ? c.length : 0;
}

// The length of the well-formed encoding of white space that `text` ends
// with, or 0.  At most one of the last one to four bytes can be a whole
// well-formed sequence, since a sequence's later bytes are all continuation
// bytes and its first byte is not.
std::size_t WhiteSpaceAtEnd(std::string_view text) {
  for (std::size_t k = 1; k <= 4 && k <= text.size(); ++k) {
    const Utf8Char c = DecodeUtf8(text.substr(text.size() - k));
    if (c.valid && c.length == k) return IsWhiteSpace(c.code_point) ? k : 0;
  }
  return 0;
}

}  // namespace

std::string_view TrimWhiteSpace(std::string_view data) {
  while (!data.empty()) {
    const std::size_t n = WhiteSpaceAtStart(data);
    if (n == 0) break;
    data.remove_prefix(n);
  }
  while (!data.empty()) {
    const std::size_t n = WhiteSpaceAtEnd(data);
    if (n == 0) break;
    data.remove_suffix(n);
  }
  return data;
}

}  // namespace sumbox
