// What fuzz_expand asserts of one expansion over a tree in memory.  Kept
// apart from the target's entry point so that, like the tree and the rules,
// it is checked by the sanitizers but not instrumented for coverage: its
// branches are the target's own, not the code under test's.
#ifndef SUMBOX_TESTS_FUZZ_EXPANSION_CHECK_H_
#define SUMBOX_TESTS_FUZZ_EXPANSION_CHECK_H_

#include <string>
#include <vector>

#include "memory_tree.h"

namespace sumbox::fuzz {

// Expands `operands` over `tree`, whose budget is set, and fails on a broken
// invariant: every descriptor and directory stream opened is closed; unless
// the budget ran out, expansion succeeds, and its list is the union of what
// each operand names by the rules (expansion_rules.h), sorted and each path
// once; each of its paths is a literal operand that exists, or a clean path
// whose last component matches an operand's pattern and, unless the
// operands' ".." components follow links, exists.
void CheckExpansion(MemoryTree& tree, const std::vector<std::string>& operands);

}  // namespace sumbox::fuzz

#endif  // SUMBOX_TESTS_FUZZ_EXPANSION_CHECK_H_
