#include "expansion/operand_expansion.h"

#include <sys/stat.h>

#include <string_view>

#include "expansion/name_pattern.h"
#include "system/directory_listing.h"
#include "text/path_clean.h"

namespace sumbox {
namespace {

// Components after the first wildcard component, each one level of nesting;
// the expansion at this level fails, so the operand yields nothing.
constexpr std::size_t kNestingLimit = 10000;

// What expanding in one directory gave, when the run can go on.
enum class Expanded { kListed, kMalformed };

// Appends to `out` the path of each entry of `dir` whose name matches
// `pattern`, as `clean_dir` + "/" + name cleaned.  A directory that cannot be
// listed, from the start or part-way, contributes nothing; the run stops only
// when descriptors or memory ran out.
Expected<Expanded> ExpandInDirectory(System& system, const char* dir, std::string_view clean_dir,
                                     const NamePattern& pattern, PathList* out) {
  const std::size_t before = out->size();
  bool malformed = false;
  Expected<Listing> listing = ListDirectory(system, dir, [&](std::string_view name) {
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
  if (!listing.ok()) return listing.TakeStatus();
  // The paths of a listing that failed part-way would pass for the whole.
  if (*listing == Listing::kUnavailable) out->Truncate(before);
  return malformed ? Expanded::kMalformed : Expanded::kListed;
}

// Appends the paths `operand` names to `out`; appends nothing when the
// pattern is malformed or nested too deeply.
//
// Expansion goes level by level from the first wildcard component outward,
// in a loop rather than by recursion, so no operand can exhaust the stack.
// The last level appends to `out` directly: the paths of one large directory
// are held once.
Status ExpandOperand(System& system, const std::string& operand, PathList* out) {
  if (!HasWildcard(operand)) {
    const int error = system.Lstat(operand.c_str()).error();
    if (error == 0) out->Append(operand);
    return PassOverUnlessExhausted(FileStep::kExamine, operand, error);
  }
  const std::string_view text = operand;
  // Each "/" after the first wildcard starts one more level.
  std::vector<std::size_t> cuts;
  for (std::size_t i = text.find('/', FindWildcard(text)); i != std::string_view::npos;
       i = text.find('/', i + 1)) {
    if (cuts.size() + 1 >= kNestingLimit) return {};
    cuts.push_back(i);
  }

  // A malformed pattern, or a failure, leaves none of the operand's paths.
  const std::size_t before = out->size();
  const auto give_up = [&](Expected<Expanded> expanded) {
    out->Truncate(before);
    return expanded.ok() ? Status() : expanded.TakeStatus();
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
  Expected<Expanded> expanded = ExpandInDirectory(
      system, dir.c_str(), CleanPath(dir), NamePattern(name_pattern), cuts.empty() ? out : &found);
  if (!expanded.ok() || *expanded != Expanded::kListed) return give_up(std::move(expanded));

  // Each later component is matched in every directory the level below found.
  for (std::size_t k = 0; k < cuts.size() && !found.empty(); ++k) {
    const bool last = k + 1 == cuts.size();
    const std::size_t end = last ? text.size() : cuts[k + 1];
    const NamePattern pattern(text.substr(cuts[k] + 1, end - cuts[k] - 1));
    next.Clear();
    for (std::size_t i = 0; i < found.size(); ++i) {
      expanded = ExpandInDirectory(system, found[i], found[i], pattern, last ? out : &next);
      if (!expanded.ok() || *expanded != Expanded::kListed) return give_up(std::move(expanded));
    }
    found.Swap(next);
  }
  return {};
}

}  // namespace

Expected<PathList> ExpandOperands(System& system, const std::vector<std::string>& operands) {
  PathList paths;
  for (const std::string& operand : operands) {
    if (Status status = ExpandOperand(system, operand, &paths); !status.ok()) return status;
  }
  paths.SortAndDropRepeats();
  return paths;
}

}  // namespace sumbox
