// Expansion of operands as path patterns.
#ifndef SUMBOX_EXPANSION_OPERAND_EXPANSION_H_
#define SUMBOX_EXPANSION_OPERAND_EXPANSION_H_

#include <string>
#include <vector>

#include "paths/path_list.h"
#include "status/status.h"
#include "system/system.h"

namespace sumbox {

// Expands every operand, then sorts all results byte-wise and drops
// repeats.  An operand that matches nothing, or is malformed, contributes
// nothing; nothing is ever printed.  Fails when a directory could not be
// opened or read, or a named path examined, for want of descriptors or
// memory: the list would silently lack its paths.
Expected<PathList> ExpandOperands(System& system, const std::vector<std::string>& operands);

}  // namespace sumbox

#endif  // SUMBOX_EXPANSION_OPERAND_EXPANSION_H_
