// Lexical path cleaning: purely textual, never looks at the file system.
#ifndef SUMBOX_TEXT_PATH_CLEAN_H_
#define SUMBOX_TEXT_PATH_CLEAN_H_

#include <string>
#include <string_view>

namespace sumbox {

// Returns the shortest path text equivalent to `path` by these rules alone:
// runs of "/" become one; "." components go; a ".." goes together with the
// component before it unless that is itself ".."; ".." right after the root
// goes; a trailing "/" goes (except from "/" itself); nothing left is ".".
// So "a//b/./c/" -> "a/b/c", "a/../../b" -> "../b", "/a/../.." -> "/".
std::string CleanPath(std::string_view path);

}  // namespace sumbox

#endif  // SUMBOX_TEXT_PATH_CLEAN_H_
