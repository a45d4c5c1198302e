#include "expansion_check.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expansion/name_pattern.h"
#include "expansion/operand_expansion.h"
#include "expansion_rules.h"
#include "fuzz_util.h"

namespace sumbox::fuzz {
namespace {

// Whether `path` is as lexical cleaning leaves a path: "." or "/" alone, or
// components joined by single "/" (one leading for an absolute path), none
// empty or ".", and ".." only in a relative path's leading run.  Decided
// here rather than by cleaning the path again, which would ask the code
// under test to vouch for itself.
bool IsClean(std::string_view path) {
  if (path == "." || path == "/") return true;
  const bool rooted = !path.empty() && path[0] == '/';
  std::size_t begin = rooted ? 1 : 0;
  bool leading = !rooted;  // still in the run of ".." a relative path may open with
  for (;;) {
    const std::size_t slash = path.find('/', begin);
    const std::string_view component = path.substr(begin, slash - begin);
    if (component.empty() || component == ".") return false;
    if (component == "..") {
      if (!leading) return false;
    } else {
      leading = false;
    }
    if (slash == std::string_view::npos) return true;
    begin = slash + 1;
  }
}

// What each path of the list holds, whichever operand gave it: a literal
// operand that exists (one of `existing_literals`), or a clean path whose last
// component matches the pattern of an operand with a wildcard character and
// exists, unless the operands' ".." components follow links.
void CheckPath(const MemoryTree& tree, std::string_view path,
               const std::vector<std::string_view>& existing_literals,
               const std::vector<NamePattern>& patterns, bool physical) {
  if (std::find(existing_literals.begin(), existing_literals.end(), path) !=
      existing_literals.end()) {
    return;
  }
  FUZZ_CHECK(IsClean(path));
  if (physical) FUZZ_CHECK(Exists(tree, path));
  const std::size_t cut = path.rfind('/');
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  FUZZ_CHECK(name != "." && name != "..");
  FUZZ_CHECK(std::any_of(patterns.begin(), patterns.end(), [&](const NamePattern& pattern) {
    return pattern.Match(name) == MatchResult::kMatched;
  }));
}

}  // namespace

void CheckExpansion(MemoryTree& tree, const std::vector<std::string>& operands) {
  // The tree never runs out of descriptors or memory: expansion succeeds,
  // unless it asked for more than the budget allows, and closes what it opens.
  const Expected<PathList> expanded = ExpandOperands(tree, operands);
  FUZZ_CHECK(tree.open_descriptors() == 0);
  FUZZ_CHECK(tree.open_streams() == 0);
  if (tree.BudgetSpent()) return;
  FUZZ_CHECK(expanded.ok());
  const PathList& paths = *expanded;
  for (std::size_t i = 1; i < paths.size(); ++i) FUZZ_CHECK(ByteLess(paths[i - 1], paths[i]));

  // Each operand is expanded by the rules on its own; the list is their
  // union.  The last components' patterns are kept for the paths' check,
  // those of operands that named paths only: as the list is what the rules
  // gave, no other can have matched any.
  std::vector<std::string> all;
  all.reserve(paths.size());
  std::vector<NamePattern> patterns;
  patterns.reserve(operands.size());
  for (const std::string& operand : operands) {
    const std::size_t before = all.size();
    std::optional<NamePattern> last_pattern;
    ExpandByTheRules(tree, operand, &all, &last_pattern);
    if (all.size() > before && last_pattern) patterns.push_back(std::move(*last_pattern));
  }
  SortAndDropRepeats(&all);
  FUZZ_CHECK(paths.size() == all.size());
  for (std::size_t i = 0; i < all.size(); ++i) FUZZ_CHECK(paths[i] == all[i]);

  std::vector<std::string_view> existing_literals;
  existing_literals.reserve(operands.size());
  bool physical = true;
  for (const std::string& operand : operands) {
    if (HasWildcard(operand)) physical = physical && LexicalIsPhysical(tree, operand);
  }
  for (const std::string& operand : operands) {
    if (HasWildcard(operand)) continue;
    // Taken as it is when there is such an entry, else left out, unless a
    // pattern's ".." after a link gave the same text for an entry elsewhere.
    const bool listed = std::binary_search(all.begin(), all.end(), operand, ByteLess);
    const bool exists = Exists(tree, operand);
    if (exists) FUZZ_CHECK(listed);
    if (physical && !exists) FUZZ_CHECK(!listed);
    if (exists) existing_literals.emplace_back(operand);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    CheckPath(tree, paths[i], existing_literals, patterns, physical);
  }
}

}  // namespace sumbox::fuzz
