// Lowercase hexadecimal, the one way digests and escapes are written.
#ifndef SUMBOX_TEXT_HEX_H_
#define SUMBOX_TEXT_HEX_H_

#include <string>
#include <string_view>

namespace sumbox {

// The digit for the low four bits of `value`, in lower case.
inline char HexDigit(unsigned value) { return "0123456789abcdef"[value & 0xFU]; }

// Each byte of `bytes` as two digits, the high four bits first; no prefix,
// no separators.
std::string HexEncode(std::string_view bytes);

}  // namespace sumbox

#endif  // SUMBOX_TEXT_HEX_H_
