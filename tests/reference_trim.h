// The definition of trimming the streaming trimmer is checked against: the
// whole input in memory, decoded from each end.  Pure, as the trimmer is.
#ifndef SUMBOX_TESTS_REFERENCE_TRIM_H_
#define SUMBOX_TESTS_REFERENCE_TRIM_H_

#include <cstddef>
#include <string_view>

#include "text/utf8.h"
#include "trimming/white_space.h"

namespace sumbox::test {

// `data` without its longest prefix and longest suffix made only of
// well-formed UTF-8 encodings of white space: the in-memory definition that
// the streaming trimmer is checked against.  At most one of the last one to
// four bytes can be a whole well-formed sequence, since a sequence's later
// bytes are all continuation bytes and its first byte is not.
inline std::string_view TrimWhiteSpace(std::string_view data) {
  while (!data.empty()) {
    const Utf8Char c = DecodeUtf8(data);
    if (!c.valid || !IsWhiteSpace(c.code_point)) break;
    data.remove_prefix(c.length);
  }
  while (!data.empty()) {
    std::size_t white = 0;
    for (std::size_t k = 1; k <= 4 && k <= data.size(); ++k) {
      const Utf8Char c = DecodeUtf8(data.substr(data.size() - k));
      if (c.valid && c.length == k) {
        if (IsWhiteSpace(c.code_point)) white = k;
        break;
      }
    }
    if (white == 0) break;
    data.remove_suffix(white);
  }
  return data;
}

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_REFERENCE_TRIM_H_
