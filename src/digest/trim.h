// Trimming of Unicode white space at both ends of standard input.
#ifndef SUMBOX_DIGEST_TRIM_H_
#define SUMBOX_DIGEST_TRIM_H_

#include <string_view>

// One of the 25 characters with the Unicode White_Space property.
bool IsWhiteSpace(char32_t code_point);

// `data` without its longest prefix and longest suffix made only of
// well-formed UTF-8 encodings of white space.  The in-memory definition,
// against which the streaming trimmer is checked.
std::string_view TrimWhiteSpace(std::string_view data);

#endif  // SUMBOX_DIGEST_TRIM_H_
