// Double-quoted rendering of a byte string for messages.
#ifndef SUMBOX_CORE_QUOTE_H_
#define SUMBOX_CORE_QUOTE_H_

#include <string>
#include <string_view>

// `text` in double quotes: '"' and '\' get a backslash; bytes 7-13 become
// \a \b \t \n \v \f \r; other control bytes, 0x7f and bytes that are not
// valid UTF-8 become \xhh; other non-printable characters \uhhhh or
// \Uhhhhhhhh; printable characters (see IsPrintable) stay as they are.
std::string QuoteValue(std::string_view text);

// Whether a code point prints as itself inside QuoteValue.  Locale
// independent: letters, marks, numbers, punctuation, symbols and U+0020.
bool IsPrintable(char32_t code_point);

#endif  // SUMBOX_CORE_QUOTE_H_
