// Expansion of operands as path patterns.
#ifndef SUMBOX_DIGEST_FILE_LIST_H_
#define SUMBOX_DIGEST_FILE_LIST_H_

#include <string>
#include <vector>

#include "base/system.h"

// Expands every operand, then sorts all results byte-wise and drops
// repeats.  An operand that matches nothing, or is malformed, contributes
// nothing; nothing is ever printed.
std::vector<std::string> ExpandOperands(sys::System& system,
                                        const std::vector<std::string>& operands);

#endif  // SUMBOX_DIGEST_FILE_LIST_H_
