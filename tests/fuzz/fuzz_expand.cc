// Operand expansion over a file system in memory (memory_tree.h), made anew
// for every input: a fixed tree and the entries the input adds to it.  The
// input is cut at NUL bytes; a piece that begins with a byte from 0x01 to
// 0x1f adds an entry, every other piece is an operand.
//
// The fixed tree, the current directory being /t/p/root:
//   /t/top.txt  /t/p/mid.txt  /t/p/root/ holding
//     files with wildcard characters, hidden, UTF-8 and ill-formed names;
//     dangling.txt -> missing   lf -> a.txt   ln -> sub   up -> ..
//     abs -> /t/p/root/sub/deep   self -> self   through -> a.txt/x
//     sub/ (x.log y.log deep/z.log back -> ..)   other/x.log   .hid/f
//     locked/f (cannot be opened for reading)
//     broken/ (x.log y.log; reading it fails after its first entry)
//
// A piece that adds an entry: [kind][parent][target][name...]
//   kind & 7:  0 a file, 1 a directory, 2 one that cannot be opened for
//              reading, 3 one whose reading fails after its first entry,
//              4 a link to a directory, 5 a link to an ancestor of its
//              directory (k-th, k = target % 4: "." is its own), 6 a link to
//              any entry, 7 a link that leads nowhere (missing, itself,
//              through a file, or above the root);
//   kind & 8:  a link's text is absolute, not relative;
//   kind & 16: a link's text ends in "/" (for 7, kind >> 3 & 3 picks
//              where it leads nowhere);
//   parent:    the directory it goes in, an index into those made so far;
//   target:    the directory, ancestor or entry a link leads to;
//   name:      the rest; one that cannot be an entry's, or is taken, adds nothing.
// At most 48 entries and 8 operands are taken.
//
// The operands are expanded together, and the list must be the union of
// what each names by the rules read recursively (expansion_rules.h), sorted
// and each path once; each of its paths is a literal operand that exists, or
// a clean path, existing, whose last component matches an operand's pattern;
// and every descriptor and directory stream opened is closed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expansion_check.h"
#include "fuzz_util.h"
#include "memory_tree.h"

namespace sumbox::fuzz {
namespace {

using Kind = MemoryTree::Kind;
using Listing = MemoryTree::Listing;

// What one input may add and expand; the rest of it is passed over.
constexpr std::size_t kMostEntries = 48;
constexpr std::size_t kMostOperands = 8;
// More than expanding an operand of a few components asks; past either, the
// input is dropped, so that an operand through a cycle cannot grow without
// bound.
constexpr long kMostOpens = 64;
constexpr long kMostEntriesRead = 1024;

MemoryTree* tree = nullptr;
std::vector<int> base_directories;

int Must(int node) {
  FUZZ_CHECK(node >= 0);
  return node;
}

void MakeBase() {
  static MemoryTree the_tree;
  tree = &the_tree;
  MemoryTree& t = *tree;
  const int top = Must(t.AddDirectory(MemoryTree::kRoot, "t"));
  Must(t.AddFile(top, "top.txt"));
  const int p = Must(t.AddDirectory(top, "p"));
  Must(t.AddFile(p, "mid.txt"));
  const int root = Must(t.AddDirectory(p, "root"));
  for (const char* name :
       {"a.txt", "b.txt", "B.txt", ".hidden.txt", "ab.txt", "x1.txt", "x[1].txt", "caf\xc3\xa9.txt",
        "bad\xff\xfe.txt", "\xe3\x80\x80", "-", "a\\b", "star*", "q?", "]"}) {
    Must(t.AddFile(root, name));
  }
  Must(t.AddLink(root, "dangling.txt", "missing"));
  Must(t.AddLink(root, "lf", "a.txt"));
  Must(t.AddLink(root, "ln", "sub"));
  Must(t.AddLink(root, "up", ".."));
  Must(t.AddLink(root, "abs", "/t/p/root/sub/deep"));
  Must(t.AddLink(root, "self", "self"));
  Must(t.AddLink(root, "through", "a.txt/x"));
  const int sub = Must(t.AddDirectory(root, "sub"));
  Must(t.AddFile(sub, "x.log"));
  Must(t.AddFile(sub, "y.log"));
  const int deep = Must(t.AddDirectory(sub, "deep"));
  Must(t.AddFile(deep, "z.log"));
  Must(t.AddLink(sub, "back", ".."));
  const int other = Must(t.AddDirectory(root, "other"));
  Must(t.AddFile(other, "x.log"));
  const int hid = Must(t.AddDirectory(root, ".hid"));
  Must(t.AddFile(hid, "f"));
  const int locked = Must(t.AddDirectory(root, "locked", Listing::kUnreadable));
  Must(t.AddFile(locked, "f"));
  const int broken = Must(t.AddDirectory(root, "broken", Listing::kFailsPartWay));
  Must(t.AddFile(broken, "x.log"));
  Must(t.AddFile(broken, "y.log"));
  t.SetCurrentDirectory(root);
  t.MarkBase(kMostEntries);
  for (std::size_t node = 0; node < t.size(); ++node) {
    if (t.kind(static_cast<int>(node)) == Kind::kDirectory) {
      base_directories.push_back(static_cast<int>(node));
    }
  }
}

// The text of a link in `parent` to `node`.
std::string LinkText(int parent, int node, unsigned kind) {
  std::string text = (kind & 8) != 0 ? tree->AbsolutePath(node) : tree->RelativePath(parent, node);
  if ((kind & 16) != 0 && text.back() != '/') text += '/';
  return text;
}

void AddEntry(std::string_view piece, std::vector<int>* directories) {
  if (piece.size() < 4) return;
  const auto kind = static_cast<unsigned char>(piece[0]);
  const int parent = (*directories)[static_cast<unsigned char>(piece[1]) % directories->size()];
  const auto target = static_cast<unsigned char>(piece[2]);
  const std::string_view name = piece.substr(3);
  MemoryTree& t = *tree;
  int added = -1;
  switch (kind & 7) {
    case 0:
      added = t.AddFile(parent, name);
      break;
    case 1:
    case 2:
    case 3: {
      const Listing listing[] = {Listing::kReadable, Listing::kUnreadable, Listing::kFailsPartWay};
      added = t.AddDirectory(parent, name, listing[(kind & 7) - 1]);
      if (added >= 0) directories->push_back(added);
      break;
    }
    case 4:
      added = t.AddLink(parent, name,
                        LinkText(parent, (*directories)[target % directories->size()], kind));
      break;
    case 5: {
      int ancestor = parent;
      for (int k = target % 4; k > 0; --k) ancestor = t.parent(ancestor);
      std::string text = ".";
      if (target % 4 > 0) {
        text = "..";
        for (int k = target % 4; k > 1; --k) text += "/..";
      }
      if ((kind & 8) != 0) text = t.AbsolutePath(ancestor);
      if ((kind & 16) != 0 && text.back() != '/') text += '/';
      added = t.AddLink(parent, name, text);
      break;
    }
    case 6:
      added = t.AddLink(parent, name, LinkText(parent, static_cast<int>(target % t.size()), kind));
      break;
    default: {
      std::string nowhere;
      switch ((kind >> 3) & 3) {
        case 0:
          nowhere = "missing";
          break;
        case 1:
          nowhere = name;
          break;
        case 2:
          nowhere = t.AbsolutePath(static_cast<int>(target % t.size())) + "/x";
          break;
        default:
          nowhere = "../../../../../../../../missing";
          break;
      }
      added = t.AddLink(parent, name, std::move(nowhere));
      break;
    }
  }
  (void)added;  // a name that cannot be an entry's, or is taken, adds nothing
}

}  // namespace

// C linkage gives the entry points libFuzzer looks for their plain names.

// An input frees what it allocates within microseconds, so a use after free
// shows within a few megabytes of frees.  The default quarantine of 256 MiB
// hands every allocation memory not touched for long, and the page faults
// that costs would halve the runs.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's name
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeBase();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<int> directories;
  directories.reserve(base_directories.size() + kMostEntries);
  directories = base_directories;
  std::vector<std::string> operands;
  operands.reserve(kMostOperands);
  std::size_t entries = 0;
  ForEachPieceAtNul(AsText(data, size), [&](std::string_view piece) {
    const bool adds_entry =
        !piece.empty() && static_cast<unsigned char>(piece[0]) >= 0x01 && piece[0] < 0x20;
    if (!adds_entry) {
      if (operands.size() < kMostOperands) operands.emplace_back(piece);
    } else if (entries++ < kMostEntries) {
      AddEntry(piece, &directories);
    }
  });
  // No more opens and entries read than an input may ask for.
  tree->SetBudget(kMostOpens, kMostEntriesRead);
  CheckExpansion(*tree, operands);
  // Within the run, so that it frees all the run allocated: a run that
  // seemed to leak would be run again to look for the leak.
  tree->Reset();
  return 0;
}

}  // namespace sumbox::fuzz
