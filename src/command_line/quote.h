// Double-quoted rendering of a byte string for messages.
//
// Escaping works on bytes first and characters second.  '"' and '\' get a
// backslash; the bytes 7-13 become \a \b \t \n \v \f \r; the other C0 control
// bytes, 0x7f and every byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates and values above U+10FFFF included) become
// \xhh.  A well-formed sequence is one character: printable ones (see
// IsPrintable) stay as they are, the rest become \uhhhh, or \Uhhhhhhhh above
// U+FFFF.  So a C1 control written as valid UTF-8, such as "\xc2\x85", is a
// character and becomes \u0085, while a lone 0x85 byte becomes \x85.  Hex
// digits are lowercase.
#ifndef SUMBOX_COMMAND_LINE_QUOTE_H_
#define SUMBOX_COMMAND_LINE_QUOTE_H_

#include <string>
#include <string_view>

namespace sumbox {

std::string QuoteValue(std::string_view text);

// Whether a code point prints as itself inside QuoteValue.  Locale
// independent, from a table fixed at build time: Unicode general categories
// L (letters), M (marks), N (numbers), P (punctuation) and S (symbols), plus
// U+0020.  Controls, format characters (U+200B, U+FEFF, ...), separators
// other than U+0020 (U+00A0, U+2028, U+2029, ...), surrogates, private use
// and unassigned code points are not printable.
bool IsPrintable(char32_t code_point);

}  // namespace sumbox

#endif  // SUMBOX_COMMAND_LINE_QUOTE_H_
