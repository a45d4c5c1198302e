// Operands many components deep, for the tests of the nesting limit.
#ifndef SUMBOX_TESTS_DEEP_OPERANDS_H_
#define SUMBOX_TESTS_DEEP_OPERANDS_H_

#include <string>

namespace sumbox::test {

// `text` `count` times.
inline std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// "*" and then `text` `count` times.  Appended, not concatenated: GCC 12
// misreads `"*" + text` as an overlapping copy.
inline std::string Starred(const std::string& text, int count) {
  std::string out = "*";
  out += Repeated(text, count);
  return out;
}

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_DEEP_OPERANDS_H_
