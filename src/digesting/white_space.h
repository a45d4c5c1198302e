// Trimming of Unicode white space at both ends of standard input.
#ifndef SUMBOX_DIGESTING_WHITE_SPACE_H_
#define SUMBOX_DIGESTING_WHITE_SPACE_H_

#include <string_view>

namespace sumbox {

// One of the 25 characters with the Unicode White_Space property.
bool IsWhiteSpace(char32_t code_point);

// `data` without its longest prefix and longest suffix made only of
// well-formed UTF-8 encodings of white space.  The in-memory definition,
// against which the streaming trimmer is checked.
std::string_view TrimWhiteSpace(std::string_view data);

}  // namespace sumbox

#endif  // SUMBOX_DIGESTING_WHITE_SPACE_H_
