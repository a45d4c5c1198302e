/*
 * Writes each byte as two lowercase hex digits into a string sized up front.
 */
#include "text/hex.h"

namespace sumbox {

std::string HexEncode(std::string_view bytes) {
  std::string hex(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, so byte >> 4 stays within 0 to 15.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    hex[2 * i] = HexDigit(byte >> 4U);
    hex[2 * i + 1] = HexDigit(byte);
  }
  return hex;
}

}  // namespace sumbox
