// Strict UTF-8 decoding (RFC 3629): no overlong forms, no surrogates, nothing
// above U+10FFFF.
#ifndef SUMBOX_TEXT_UTF8_H_
#define SUMBOX_TEXT_UTF8_H_

#include <cstddef>
#include <string_view>

namespace sumbox {

struct Utf8Char {
  char32_t code_point;  // U+FFFD when `valid` is false
  std::size_t length;   // bytes taken: the sequence's length, or 1 when invalid
  bool valid;
};

// Decodes the character at the start of `text`, which must not be empty.  A
// byte that does not begin a well-formed sequence is taken alone, as invalid.
Utf8Char DecodeUtf8(std::string_view text);

}  // namespace sumbox

#endif  // SUMBOX_TEXT_UTF8_H_
