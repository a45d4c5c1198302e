#include "digest/file_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/path_clean.h"
#include "base/system_queries.h"
#include "digest/pattern.h"

namespace {

// Components after the first wildcard component, each one level of nesting;
// the expansion at this level fails, so the operand yields nothing.
constexpr std::size_t kNestingLimit = 10000;

// What CleanPath(dir + "/" + name) gives when `clean_dir` is already clean and
// `name` is a directory entry (never "", "." or "..", never holding "/").
std::string JoinEntry(const std::string& clean_dir, const std::string& name) {
  if (clean_dir == ".") return name;
  std::string path;
  path.reserve(clean_dir.size() + 1 + name.size());
  path += clean_dir;
  if (clean_dir != "/") path += '/';
  path += name;
  return path;
}

// Appends the path of each entry of `dir` whose name matches `pattern` to
// `out`.  A directory that cannot be listed contributes nothing.  Returns
// false when a test finds the pattern malformed.  `names` is scratch space,
// kept by the caller so its capacity is reused.
bool ExpandInDirectory(sys::System& system, const std::string& dir, const std::string& clean_dir,
                       const NamePattern& pattern, std::vector<std::string>* names,
                       std::vector<std::string>* out) {
  names->clear();
  if (!sys::ListDirectory(system, dir, names)) return true;
  for (const std::string& name : *names) {
    switch (pattern.Match(name)) {
      case MatchResult::kMalformed:
        return false;
      case MatchResult::kMatched:
        out->push_back(JoinEntry(clean_dir, name));
        break;
      case MatchResult::kNotMatched:
        break;
    }
  }
  return true;
}

// Appends the paths `operand` names to `out`; appends nothing when the
// pattern is malformed or nested too deeply.
//
// Expansion goes level by level from the first wildcard component outward,
// in a loop rather than by recursion, so no operand can exhaust the stack.
void ExpandOperand(sys::System& system, const std::string& operand,
                   std::vector<std::string>* names, std::vector<std::string>* out) {
  if (!HasWildcard(operand)) {
    struct stat st;
    if (system.Lstat(operand.c_str(), &st) == 0) out->push_back(operand);
    return;
  }
  const std::string_view text = operand;
  // Each "/" after the first wildcard starts one more level.
  std::vector<std::size_t> cuts;
  for (std::size_t i = text.find('/', text.find_first_of("*?[\\")); i != std::string_view::npos;
       i = text.find('/', i + 1)) {
    if (cuts.size() + 1 >= kNestingLimit) return;
    cuts.push_back(i);
  }

  // The innermost level: the first wildcard component in a literal directory.
  const std::string_view first = text.substr(0, cuts.empty() ? text.size() : cuts[0]);
  const std::size_t slash = first.rfind('/');
  std::string dir = ".";
  if (slash == 0) {
    dir = "/";
  } else if (slash != std::string_view::npos) {
    dir = std::string(first.substr(0, slash));
  }
  const std::string_view name_pattern =
      slash == std::string_view::npos ? first : first.substr(slash + 1);
  std::vector<std::string> found;
  if (!ExpandInDirectory(system, dir, CleanPath(dir), NamePattern(name_pattern), names, &found)) return;

  // Each later component is matched in every directory the level below found.
  std::vector<std::string> next;
  for (std::size_t k = 0; k < cuts.size() && !found.empty(); ++k) {
    const std::size_t end = k + 1 < cuts.size() ? cuts[k + 1] : text.size();
    const NamePattern pattern(text.substr(cuts[k] + 1, end - cuts[k] - 1));
    next.clear();
    for (const std::string& parent : found) {
      if (!ExpandInDirectory(system, parent, parent, pattern, names, &next)) return;
    }
    found.swap(next);
  }
  out->insert(out->end(), std::make_move_iterator(found.begin()),
              std::make_move_iterator(found.end()));
}

}  // namespace

std::vector<std::string> ExpandOperands(sys::System& system,
                                        const std::vector<std::string>& operands) {
  std::vector<std::string> paths;
  std::vector<std::string> names;
  for (const std::string& operand : operands) ExpandOperand(system, operand, &names, &paths);
  // std::string compares its bytes as unsigned values, a prefix first.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}
