#include "command_line/quote.h"

#include <algorithm>
#include <span>

#include "command_line/printable_table.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace sumbox {

namespace {

// Appends `prefix` and the low `digits` hex digits of `value`.
void AppendHex(std::string* out, const char* prefix, char32_t value, int digits) {
  out->append(prefix);
  // Shifts run from the highest digit down: for two digits they are 4 then 0.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out->push_back(HexDigit(static_cast<unsigned>(value >> shift)));
  }
}

// The escape for bytes 7 to 13, which have a letter of their own.
char ControlLetter(unsigned char byte) { return "abtnvfr"[byte - 7]; }

}  // namespace

bool IsPrintable(char32_t code_point) {
  const std::span<const CodePointRange> ranges(kPrintableRanges, kPrintableRangeCount);
  // The first range that ends at or after `code_point`.
  const auto it =
      std::lower_bound(ranges.begin(), ranges.end(), code_point,
                       [](const CodePointRange& range, char32_t cp) { return range.last < cp; });
  return it != ranges.end() && it->first <= code_point;
}

std::string QuoteValue(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte < 0x80) {
      if (byte == '"' || byte == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(byte));
      } else if (byte >= 7 && byte <= 13) {
        out.push_back('\\');
        out.push_back(ControlLetter(byte));
      } else if (byte < 0x20 || byte == 0x7F) {
        AppendHex(&out, "\\x", byte, 2);
      } else {
        out.push_back(static_cast<char>(byte));
      }
      text.remove_prefix(1);
      continue;
    }
    const Utf8Char c = DecodeUtf8(text);
    if (!c.valid) {
      // Only the lead byte is escaped here; how far the loop moves on comes from the decoder's
      // length.
      AppendHex(&out, "\\x", byte, 2);
    } else if (IsPrintable(c.code_point)) {
      out.append(text.substr(0, c.length));
    } else if (c.code_point <= 0xFFFF) {
      AppendHex(&out, "\\u", c.code_point, 4);
    } else {
      AppendHex(&out, "\\U", c.code_point, 8);
    }
    text.remove_prefix(c.length);
  }
  out.push_back('"');
  return out;
}

}  // namespace sumbox
