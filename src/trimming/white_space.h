// The characters trimmed from both ends of standard input.
#ifndef SUMBOX_TRIMMING_WHITE_SPACE_H_
#define SUMBOX_TRIMMING_WHITE_SPACE_H_

namespace sumbox {

// The 25 characters with the Unicode White_Space property.
inline constexpr char32_t kWhiteSpace[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

constexpr bool IsWhiteSpace(char32_t code_point) {
  for (const char32_t w : kWhiteSpace) {
    if (w == code_point) return true;
  }
  return false;
}

}  // namespace sumbox

#endif  // SUMBOX_TRIMMING_WHITE_SPACE_H_
