/*
 * Builds the on-disk fixture and the table of system-call fault cases that both runners read.
 * Fixture makes big/, holding 1500 empty files, and twenty/, holding s01 to s20, each file
 * containing its own bare name. Cases names each file either relative to the run's directory or
 * through a "{root}" placeholder. Fixture::Operand resolves that placeholder, and Fixture::Lines
 * uses it to build the exact output a case expects, so a case's printed names only make sense
 * together with the fixture that resolves them.
 */
#include "system_call_faults.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "expected_output.h"

namespace sumbox::test::faults {
namespace {

// How many empty files big/ holds; the fixture relies on this being more names than one getdents64
// call returns, so a listing of big/ spans several calls.
constexpr int kBigFiles = 1500;

// Names are sorted lexically, not numerically, to match the order of the expected lines: "big/f1",
// "big/f10", "big/f100", "big/f1000", "big/f1001" and so on, with "big/f2" only much later.
Names BigNames() {
  Names names;
  for (int i = 0; i < kBigFiles; ++i) names.push_back("big/f" + std::to_string(i));
  std::sort(names.begin(), names.end());
  return names;
}

// Zero-padding below 10 makes lexical order match numeric order ("s09" comes before "s10"), so the
// list needs no sort; i starts at 1, giving s01 to s20.
Names TwentyNames(const std::string& prefix) {
  Names names;
  for (int i = 1; i <= 20; ++i) names.push_back(prefix + (i < 10 ? "s0" : "s") + std::to_string(i));
  return names;
}

// `name` must be in the list, because find's result goes straight to erase; only its first copy is
// removed.
Names Without(Names names, const std::string& name) {
  names.erase(std::find(names.begin(), names.end(), name));
  return names;
}

// Appends b after a without re-sorting, so the result keeps operand order: every big/ file, then
// what b adds.
Names Joined(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Formats a failure line the way the run prints it: Cannot("list", "big", ENOMEM) gives "cannot
// list big: " followed by the C library's text for ENOMEM.
std::string Cannot(const std::string& verb, const std::string& path, int error) {
  return "cannot " + verb + " " + path + ": " + std::strerror(error);
}

std::string WriteError(int error) { return std::string("write error: ") + std::strerror(error); }

}  // namespace

Fixture::Fixture() {
  // big/ is made first because the loop below writes its files by full path into it.
  dir_.MakeDir("big");
  for (const std::string& name : BigNames()) WriteWholeFile(dir_.Path(name), "");
  for (const std::string& name : TwentyNames("twenty/")) {
    // The content is everything after the last '/', so "twenty/s05" holds "s05".
    dir_.WriteFile(name, name.substr(name.rfind('/') + 1));
  }
}

// Replaces only the first "{root}" (6 characters) with the fixture's root; for example,
// "{root}/twenty/s01" becomes the root followed by "/twenty/s01". An operand without the
// placeholder comes back unchanged.
std::string Fixture::Operand(const std::string& operand) const {
  std::string out = operand;
  if (const std::size_t at = out.find("{root}"); at != std::string::npos) {
    out.replace(at, 6, dir_.path());
  }
  return out;
}

std::string Fixture::Lines(const Names& printed) const {
  std::string out;
  for (const std::string& shown : printed) {
    const std::string path = Operand(shown);
    // Files of twenty/ hold their own name; those of big/ nothing.
    const bool in_big = shown.starts_with("big/");
    // For a bare name such as "s05" (a run inside twenty/), rfind finds no '/' and returns npos,
    // and npos + 1 wraps to 0, so the whole name is taken as the content.
    const std::string content = in_big ? "" : path.substr(path.rfind('/') + 1);
    out += expected::LineOf("sha256sum", content, path);
  }
  return out;
}

// `root` only spells the absolute paths in expected failure messages; the expected printed names
// keep "{root}" and are resolved later by Fixture::Lines.
std::vector<Case> Cases(const std::string& root) {
  const Names big = BigNames();
  const Names listing = {"big/*", "twenty/s01"};
  // What the listing operands print when the fault changes nothing: every big/ file, then
  // twenty/s01.
  const Names all = Joined(big, {"twenty/s01"});
  // Bare names, as printed by runs whose working directory is twenty/.
  const Names twenty = TwentyNames("");
  // The lines printed before a fault on s05 ends the run: s01 to s04.
  const Names first_four(twenty.begin(), twenty.begin() + 4);
  // The lines printed before the third write fails, at one write per line.
  const Names first_two(twenty.begin(), twenty.begin() + 2);
  // Written in full so that strace's path match can reach the status call on this operand.
  const std::string literal = "{root}/twenty/s01";
  // twenty's files named in full, as an open's target must be (Case::target).
  const Names full_pattern = {"{root}/twenty/*"};
  const Names in_full = TwentyNames("{root}/twenty/");
  const Names in_full_first_four(in_full.begin(), in_full.begin() + 4);
  // s05's absolute path, the way the run names it in failure messages.
  const std::string s05 = root + "/twenty/s05";
  using enum Call;
  // A case with no message must exit with status 0, and EINTR cases expect the full output because
  // interrupted calls are made again. in_process_at counts single entries: twenty/ gives its 20
  // names plus "." and ".." in one getdents64 call, so the second call (at = 2), which would
  // report the end, is the in-process runner's 23rd attempt.
  return {
      // A listing that fails contributes no paths, whichever read fails.
      {.label = "a listing fails part-way",
       .operands = listing,
       .call = kReadDirectory,
       .target = "big",
       .at = 2,
       .in_process_at = 5,
       .error = EIO,
       .printed = {"twenty/s01"}},
      {.label = "a listing fails at its first read",
       .operands = listing,
       .call = kReadDirectory,
       .target = "big",
       .in_process_at = 1,
       .error = EBADF,
       .printed = {"twenty/s01"}},
      // twenty's names come in one call; the next says the end.
      {.label = "a listing fails in place of its end",
       .operands = {"twenty/*", "big/f0"},
       .call = kReadDirectory,
       .target = "twenty",
       .at = 2,
       .in_process_at = 23,
       .error = EIO,
       .printed = {"big/f0"}},
      {.label = "the last level's listing fails",
       .operands = {"*/*"},
       .call = kReadDirectory,
       .target = "twenty",
       .in_process_at = 1,
       .error = EOVERFLOW,
       .printed = big},
      {.label = "an inner level's listing fails",
       .operands = {"*/*", "twenty/s01"},
       .call = kReadDirectory,
       .in_process_at = 1,
       .error = EIO,
       .printed = {"twenty/s01"}},
      {.label = "a listing runs out",
       .operands = listing,
       .call = kReadDirectory,
       .target = "big",
       .at = 2,
       .in_process_at = 5,
       .error = ENOMEM,
       .message = Cannot("list", "big", ENOMEM)},
      {.label = "a listing interrupted",
       .operands = listing,
       .call = kReadDirectory,
       .target = "big",
       .in_process_at = 2,
       .error = EINTR,
       .printed = all},
      {.label = "a directory stream interrupted",
       .operands = listing,
       .call = kOpenDirectory,
       .target = "big",
       .error = EINTR,
       .printed = all},
      {.label = "a directory stream runs out",
       .operands = listing,
       .call = kOpenDirectory,
       .target = "big",
       .error = ENOMEM,
       .message = Cannot("open", "big", ENOMEM)},
      // A file or a directory that cannot be opened is passed over, unless
      // descriptors or memory ran out.
      {.label = "a file's open runs out of descriptors",
       .operands = full_pattern,
       .call = kOpen,
       .target = "twenty/s05",
       .error = EMFILE,
       .printed = in_full_first_four,
       .message = Cannot("open", s05, EMFILE)},
      {.label = "a file's open runs out of the system's open files",
       .operands = full_pattern,
       .call = kOpen,
       .target = "twenty/s05",
       .error = ENFILE,
       .printed = in_full_first_four,
       .message = Cannot("open", s05, ENFILE)},
      {.label = "a file's open runs out of memory",
       .operands = full_pattern,
       .call = kOpen,
       .target = "twenty/s05",
       .error = ENOMEM,
       .printed = in_full_first_four,
       .message = Cannot("open", s05, ENOMEM)},
      {.label = "a file's open is refused",
       .operands = full_pattern,
       .call = kOpen,
       .target = "twenty/s05",
       .error = EACCES,
       .printed = Without(in_full, "{root}/twenty/s05")},
      {.label = "a listing's open runs out of descriptors",
       .operands = full_pattern,
       .call = kOpen,
       .target = "twenty",
       .error = EMFILE,
       .message = Cannot("open", root + "/twenty", EMFILE)},
      {.label = "a listing's open is refused",
       .operands = full_pattern,
       .call = kOpen,
       .target = "twenty",
       .error = EACCES},
      // A file whose status cannot be had is passed over, unless memory ran out.
      {.label = "a file's status runs out",
       .cwd = "twenty",
       .operands = {"*"},
       .call = kFstat,
       .target = "twenty/s05",
       .error = ENOMEM,
       .printed = first_four,
       .message = Cannot("examine", "s05", ENOMEM)},
      {.label = "a file's status fails",
       .cwd = "twenty",
       .operands = {"*"},
       .call = kFstat,
       .target = "twenty/s05",
       .error = EIO,
       .printed = Without(twenty, "s05")},
      {.label = "a file's status interrupted",
       .cwd = "twenty",
       .operands = {"*"},
       .call = kFstat,
       .target = "twenty/s05",
       .error = EINTR,
       .printed = twenty},
      // Directories among the matches are passed over, their descriptors
      // closed, unless memory ran out.
      {.label = "a matched directory's status interrupted",
       .operands = {"*", "twenty/s01"},
       .call = kFstat,
       .target = "twenty",
       .error = EINTR,
       .printed = {"twenty/s01"}},
      {.label = "a matched directory's status runs out",
       .operands = {"*", "twenty/s01"},
       .call = kFstat,
       .target = "twenty",
       .error = ENOMEM,
       .message = Cannot("examine", "twenty", ENOMEM)},
      // A file that cannot be read to its end is passed over, unless memory ran out.
      {.label = "a file's read runs out",
       .cwd = "twenty",
       .operands = {"*"},
       .call = kRead,
       .target = "twenty/s05",
       .error = ENOMEM,
       .printed = first_four,
       .message = Cannot("read", "s05", ENOMEM)},
      {.label = "a file's read fails",
       .cwd = "twenty",
       .operands = {"*"},
       .call = kRead,
       .target = "twenty/s05",
       .error = EIO,
       .printed = Without(twenty, "s05")},
      {.label = "an operand's status runs out",
       .operands = {"big/*", literal},
       .call = kLstat,
       .target = "twenty/s01",
       .error = ENOMEM,
       .message = Cannot("examine", root + "/twenty/s01", ENOMEM)},
      {.label = "an operand's status fails",
       .operands = {"big/*", literal},
       .call = kLstat,
       .target = "twenty/s01",
       .error = EACCES,
       .printed = big},
      // Writes to standard output.
      {.label = "the first write fails",
       .cwd = "twenty",
       .operands = {"*"},
       .call = kWrite,
       .error = ENOSPC,
       .message = WriteError(ENOSPC)},
      {.label = "a later write fails",
       .cwd = "twenty",
       .operands = {"*"},
       .call = kWrite,
       .at = 3,
       .error = EIO,
       .printed = first_two,
       .message = WriteError(EIO)},
      {.label = "a write interrupted",
       .cwd = "twenty",
       .operands = {"*"},
       .call = kWrite,
       .at = 2,
       .error = EINTR,
       .printed = twenty},
  };
}

}  // namespace sumbox::test::faults
