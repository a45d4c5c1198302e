// Expansion of operands as path patterns.
#ifndef SUMBOX_DIGEST_FILE_LIST_H_
#define SUMBOX_DIGEST_FILE_LIST_H_

#include <optional>
#include <string>
#include <vector>

#include "base/system.h"
#include "digest/path_list.h"

// An open that failed for want of descriptors or memory.
struct OpenFailure {
  std::string path;
  int error = 0;
};

struct Expansion {
  PathList paths;  // in byte order, each once
  // Set when a directory could not be opened for want of descriptors or
  // memory: the list would silently lack its paths, so the run must stop.
  std::optional<OpenFailure> exhausted;
};

// Expands every operand, then sorts all results byte-wise and drops
// repeats.  An operand that matches nothing, or is malformed, contributes
// nothing; nothing is ever printed.
Expansion ExpandOperands(sys::System& system, const std::vector<std::string>& operands);

#endif  // SUMBOX_DIGEST_FILE_LIST_H_
