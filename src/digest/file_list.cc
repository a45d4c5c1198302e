#include "digest/file_list.h"

#include <sys/stat.h>

#include <string_view>

#include "base/path_clean.h"
#include "base/system_queries.h"
#include "digest/pattern.h"

namespace {

// Components after the first wildcard component, each one level of nesting;
// the expansion at this level fails, so the operand yields nothing.
constexpr std::size_t kNestingLimit = 10000;

enum class Outcome { kListed, kMalformed, kExhausted };

// Appends to `out` the path of each entry of `dir` whose name matches
// `pattern`, as `clean_dir` + "/" + name cleaned.  A directory that cannot be
// listed contributes nothing, unless descriptors or memory ran out.
Outcome ExpandInDirectory(sys::System& system, const char* dir, std::string_view clean_dir,
                          const NamePattern& pattern, PathList* out, OpenFailure* failure) {
  bool malformed = false;
  const int error = sys::ListDirectory(system, dir, [&](std::string_view name) {
    switch (pattern.Match(name)) {
      case MatchResult::kMalformed:
        malformed = true;
        return false;
      case MatchResult::kMatched:
        out->AppendEntry(clean_dir, name);
        break;
      case MatchResult::kNotMatched:
        break;
    }
    return true;
  });
  if (sys::IsResourceExhaustion(error)) {
    *failure = {dir, error};
    return Outcome::kExhausted;
  }
  return malformed ? Outcome::kMalformed : Outcome::kListed;
}

// Appends the paths `operand` names to `out`; appends nothing when the
// pattern is malformed or nested too deeply.
//
// Expansion goes level by level from the first wildcard component outward,
// in a loop rather than by recursion, so no operand can exhaust the stack.
// The last level appends to `out` directly: the paths of one large directory
// are held once.
Outcome ExpandOperand(sys::System& system, const std::string& operand, PathList* out,
                      OpenFailure* failure) {
  if (!HasWildcard(operand)) {
    struct stat st;
    if (system.Lstat(operand.c_str(), &st) == 0) out->Append(operand);
    return Outcome::kListed;
  }
  const std::string_view text = operand;
  // Each "/" after the first wildcard starts one more level.
  std::vector<std::size_t> cuts;
  for (std::size_t i = text.find('/', text.find_first_of("*?[\\")); i != std::string_view::npos;
       i = text.find('/', i + 1)) {
    if (cuts.size() + 1 >= kNestingLimit) return Outcome::kMalformed;
    cuts.push_back(i);
  }

  const std::size_t before = out->size();
  const auto give_up = [&](Outcome outcome) {
    out->Truncate(before);
    return outcome;
  };

  // The innermost level: the first wildcard component in a literal directory.
  const std::string_view first = text.substr(0, cuts.empty() ? text.size() : cuts[0]);
  const std::size_t slash = first.rfind('/');
  std::string_view dir_part = ".";
  if (slash == 0) {
    dir_part = "/";
  } else if (slash != std::string_view::npos) {
    dir_part = first.substr(0, slash);
  }
  const std::string dir(dir_part);
  const std::string_view name_pattern =
      slash == std::string_view::npos ? first : first.substr(slash + 1);
  PathList found, next;
  Outcome outcome =
      ExpandInDirectory(system, dir.c_str(), CleanPath(dir), NamePattern(name_pattern),
                        cuts.empty() ? out : &found, failure);
  if (outcome != Outcome::kListed) return give_up(outcome);

  // Each later component is matched in every directory the level below found.
  for (std::size_t k = 0; k < cuts.size() && !found.empty(); ++k) {
    const bool last = k + 1 == cuts.size();
    const std::size_t end = last ? text.size() : cuts[k + 1];
    const NamePattern pattern(text.substr(cuts[k] + 1, end - cuts[k] - 1));
    next.Clear();
    for (std::size_t i = 0; i < found.size(); ++i) {
      outcome = ExpandInDirectory(system, found[i], found[i], pattern, last ? out : &next, failure);
      if (outcome != Outcome::kListed) return give_up(outcome);
    }
    found.Swap(next);
  }
  return Outcome::kListed;
}

}  // namespace

Expansion ExpandOperands(sys::System& system, const std::vector<std::string>& operands) {
  Expansion expansion;
  for (const std::string& operand : operands) {
    OpenFailure failure;
    if (ExpandOperand(system, operand, &expansion.paths, &failure) == Outcome::kExhausted) {
      expansion.exhausted = std::move(failure);
      return expansion;
    }
  }
  expansion.paths.SortAndDropRepeats();
  return expansion;
}
