// What expanding operands over a tree in memory should give, worked out from
// the tree's own entries by the rules read recursively: a directory part with
// a wildcard character is expanded first, and each of its results is then
// listed as a literal directory part.  The program expands level by level
// through System; this is the fuzz target's independent account of it.
#ifndef SUMBOX_TESTS_FUZZ_EXPANSION_RULES_H_
#define SUMBOX_TESTS_FUZZ_EXPANSION_RULES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expansion/name_pattern.h"
#include "memory_tree.h"

namespace sumbox::fuzz {

// Appends the paths `operand` names in `tree`, in no order and with any
// repeats.  The pattern of its last component, when matching it needed one
// parsed, is left in `*last_pattern` for the paths' check to match again.
void ExpandByTheRules(const MemoryTree& tree, const std::string& operand,
                      std::vector<std::string>* out, std::optional<NamePattern>* last_pattern);

// Whether cleaning the operand's paths lexically keeps to what the file
// system resolves: not so once a ".." follows a symbolic link, which the
// file system takes physically, to the parent of the link's target.
bool LexicalIsPhysical(const MemoryTree& tree, std::string_view operand);

// Whether `tree` has an entry at `path`, a final link not followed.
bool Exists(const MemoryTree& tree, std::string_view path);

// Byte-wise order, bytes as unsigned values, a proper prefix first.
bool ByteLess(std::string_view a, std::string_view b);
void SortAndDropRepeats(std::vector<std::string>* paths);

}  // namespace sumbox::fuzz

#endif  // SUMBOX_TESTS_FUZZ_EXPANSION_RULES_H_
