#include "expansion_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "expansion/name_pattern.h"
#include "text/path_clean.h"

namespace sumbox::fuzz {
namespace {

using Kind = MemoryTree::Kind;
using Listing = MemoryTree::Listing;

// Components after the first wildcard component, each one level deeper.
constexpr int kNestingLimit = 10000;

// A component's pattern, parsed into `*parsed` when a directory it is
// matched in can first be listed: with none, there is nothing to match and
// nothing shows malformed.
class LevelPattern {
 public:
  LevelPattern(std::string_view text, std::optional<NamePattern>* parsed)
      : text_(text), parsed_(parsed) {}
  const NamePattern& Get() {
    if (!*parsed_) parsed_->emplace(text_);
    return **parsed_;
  }

 private:
  std::string_view text_;
  std::optional<NamePattern>* parsed_;
};

// Appends what matching `pattern` in `directory` names; false when the
// pattern shows malformed, which leaves the whole operand nothing.
bool ListIn(const MemoryTree& tree, std::string_view directory, LevelPattern& pattern,
            std::vector<std::string>* out) {
  // One that does not exist, is no directory or cannot be opened for
  // reading gives nothing.
  const MemoryTree::Resolved r = tree.Resolve(directory, true);
  if (r.error != 0 || tree.kind(r.node) != Kind::kDirectory ||
      tree.listing(r.node) == Listing::kUnreadable) {
    return true;
  }
  // A listing that fails part-way hands on its first entry, then fails:
  // the directory gives nothing, though a malformed pattern still shows.
  const std::vector<int>& entries = tree.children(r.node);
  const bool unavailable = tree.listing(r.node) == Listing::kFailsPartWay && !entries.empty();
  const std::size_t handed = unavailable ? 1 : entries.size();
  // Each path is `directory` + "/" + name, cleaned; as a name is one plain
  // component, that is the clean directory with the name after it.
  const std::string clean = CleanPath(directory);
  for (std::size_t i = 0; i < handed; ++i) {
    const std::string& name = tree.name(entries[i]);
    const MatchResult match = pattern.Get().Match(name);
    if (match == MatchResult::kMalformed) return false;
    if (match == MatchResult::kMatched && !unavailable) {
      if (clean == ".") {
        out->push_back(name);
      } else {
        std::string& path = out->emplace_back();
        path.reserve(clean.size() + 1 + name.size());
        path.append(clean);
        if (clean != "/") path += '/';
        path.append(name);
      }
    }
  }
  return true;
}

// Appends what `text`, which holds a wildcard character first at
// `wildcard`, names; false when a malformed pattern or the nesting limit
// leaves the whole operand nothing.  The last component's pattern, once
// parsed, is left in `*parsed`.
bool Expand(const MemoryTree& tree, std::string_view text, std::size_t wildcard, int depth,
            std::vector<std::string>* out, std::optional<NamePattern>* parsed) {
  if (depth >= kNestingLimit) return false;
  const std::size_t slash = text.rfind('/');
  LevelPattern pattern(slash == std::string_view::npos ? text : text.substr(slash + 1), parsed);
  if (slash == std::string_view::npos) return ListIn(tree, ".", pattern, out);
  if (slash == 0) return ListIn(tree, "/", pattern, out);
  if (wildcard > slash) return ListIn(tree, text.substr(0, slash), pattern, out);
  std::vector<std::string> directories;
  std::optional<NamePattern> directory_pattern;
  if (!Expand(tree, text.substr(0, slash), wildcard, depth + 1, &directories, &directory_pattern)) {
    return false;
  }
  for (const std::string& directory : directories) {
    if (!ListIn(tree, directory, pattern, out)) return false;
  }
  return true;
}

}  // namespace

void ExpandByTheRules(const MemoryTree& tree, const std::string& operand,
                      std::vector<std::string>* out, std::optional<NamePattern>* last_pattern) {
  const std::size_t wildcard = FindWildcard(operand);
  if (wildcard == std::string::npos) {
    // Taken as it is when there is such an entry.
    if (Exists(tree, operand)) out->push_back(operand);
    return;
  }
  const std::size_t before = out->size();
  if (!Expand(tree, operand, wildcard, 0, out, last_pattern)) out->resize(before);
}

bool LexicalIsPhysical(const MemoryTree& tree, std::string_view operand) {
  const std::size_t end = operand.rfind('/', FindWildcard(operand));
  if (end == std::string_view::npos) return true;
  bool after_link = false;
  for (std::size_t begin = 0; begin <= end;) {
    const std::size_t slash = operand.find('/', begin);
    const std::string_view component = operand.substr(begin, slash - begin);
    if (component == "..") {
      if (after_link) return false;
    } else if (!component.empty() && component != ".") {
      const MemoryTree::Resolved r = tree.Resolve(operand.substr(0, slash), false);
      if (r.error == 0 && tree.kind(r.node) == Kind::kLink) after_link = true;
    }
    begin = slash + 1;
  }
  return true;
}

bool Exists(const MemoryTree& tree, std::string_view path) {
  return tree.Resolve(path, false).error == 0;
}

bool ByteLess(std::string_view a, std::string_view b) {
  // By hand rather than by memcmp, which the fuzzer would take for the code
  // under test's and learn from: eight bytes at a time while they agree, as
  // the paths of one list share long beginnings, then byte by byte.
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= common; i += sizeof(std::uint64_t)) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) break;
  }
  for (; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

void SortAndDropRepeats(std::vector<std::string>* paths) {
  std::sort(paths->begin(), paths->end(), ByteLess);
  // Neighbours, once sorted, are equal when neither is less.
  const auto equal = [](const std::string& a, const std::string& b) { return !ByteLess(a, b); };
  paths->erase(std::unique(paths->begin(), paths->end(), equal), paths->end());
}

}  // namespace sumbox::fuzz
