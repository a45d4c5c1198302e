#include "system_call_faults.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "expected_output.h"

namespace sumbox::test::faults {
namespace {

constexpr int kBigFiles = 1500;

Names BigNames() {
  Names names;
  for (int i = 0; i < kBigFiles; ++i) names.push_back("big/f" + std::to_string(i));
  std::sort(names.begin(), names.end());
  return names;
}

Names TwentyNames(const std::string& prefix) {
  Names names;
  for (int i = 1; i <= 20; ++i) names.push_back(prefix + (i < 10 ? "s0" : "s") + std::to_string(i));
  return names;
}

Names Without(Names names, const std::string& name) {
  names.erase(std::find(names.begin(), names.end(), name));
  return names;
}

Names Joined(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Cannot(const std::string& verb, const std::string& path, int error) {
  return "cannot " + verb + " " + path + ": " + std::strerror(error);
}

std::string WriteError(int error) { return std::string("write error: ") + std::strerror(error); }

}  // namespace

Fixture::Fixture() {
  dir_.MakeDir("big");
  for (const std::string& name : BigNames()) WriteWholeFile(dir_.Path(name), "");
  for (const std::string& name : TwentyNames("twenty/")) {
    dir_.WriteFile(name, name.substr(name.rfind('/') + 1));
  }
}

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
    const std::string content = in_big ? "" : path.substr(path.rfind('/') + 1);
    out += expected::LineOf("sha256sum", content, path);
  }
  return out;
}

std::vector<Case> Cases(const std::string& root) {
  const Names big = BigNames();
  const Names listing = {"big/*", "twenty/s01"};
  const Names all = Joined(big, {"twenty/s01"});
  const Names twenty = TwentyNames("");
  const Names first_four(twenty.begin(), twenty.begin() + 4);
  const Names first_two(twenty.begin(), twenty.begin() + 2);
  const std::string literal = "{root}/twenty/s01";
  using enum Call;
  return {
      // A listing that fails contributes no paths, whichever read fails.
      {"a listing fails part-way",
       "",
       listing,
       kReadDirectory,
       "big",
       2,
       5,
       EIO,
       {"twenty/s01"},
       ""},
      {"a listing fails at its first read",
       "",
       listing,
       kReadDirectory,
       "big",
       1,
       1,
       EBADF,
       {"twenty/s01"},
       ""},
      // twenty's names come in one call; the next says the end.
      {"a listing fails in place of its end",
       "",
       {"twenty/*", "big/f0"},
       kReadDirectory,
       "twenty",
       2,
       23,
       EIO,
       {"big/f0"},
       ""},
      {"the last level's listing fails",
       "",
       {"*/*"},
       kReadDirectory,
       "twenty",
       1,
       1,
       EOVERFLOW,
       big,
       ""},
      {"an inner level's listing fails",
       "",
       {"*/*", "twenty/s01"},
       kReadDirectory,
       "",
       1,
       1,
       EIO,
       {"twenty/s01"},
       ""},
      {"a listing runs out",
       "",
       listing,
       kReadDirectory,
       "big",
       2,
       5,
       ENOMEM,
       {},
       Cannot("list", "big", ENOMEM)},
      {"a listing interrupted", "", listing, kReadDirectory, "big", 1, 2, EINTR, all, ""},
      {"a directory stream interrupted", "", listing, kOpenDirectory, "big", 1, 0, EINTR, all, ""},
      {"a directory stream runs out",
       "",
       listing,
       kOpenDirectory,
       "big",
       1,
       0,
       ENOMEM,
       {},
       Cannot("open", "big", ENOMEM)},
      // A file whose status cannot be had is passed over, unless memory ran out.
      {"a file's status runs out",
       "twenty",
       {"*"},
       kFstat,
       "twenty/s05",
       1,
       0,
       ENOMEM,
       first_four,
       Cannot("examine", "s05", ENOMEM)},
      {"a file's status fails",
       "twenty",
       {"*"},
       kFstat,
       "twenty/s05",
       1,
       0,
       EIO,
       Without(twenty, "s05"),
       ""},
      {"a file's status interrupted",
       "twenty",
       {"*"},
       kFstat,
       "twenty/s05",
       1,
       0,
       EINTR,
       twenty,
       ""},
      // Directories among the matches are passed over, their descriptors
      // closed, unless memory ran out.
      {"a matched directory's status interrupted",
       "",
       {"*", "twenty/s01"},
       kFstat,
       "twenty",
       1,
       0,
       EINTR,
       {"twenty/s01"},
       ""},
      {"a matched directory's status runs out",
       "",
       {"*", "twenty/s01"},
       kFstat,
       "twenty",
       1,
       0,
       ENOMEM,
       {},
       Cannot("examine", "twenty", ENOMEM)},
      // A file that cannot be read to its end is passed over, unless memory ran out.
      {"a file's read runs out",
       "twenty",
       {"*"},
       kRead,
       "twenty/s05",
       1,
       0,
       ENOMEM,
       first_four,
       Cannot("read", "s05", ENOMEM)},
      {"a file's read fails",
       "twenty",
       {"*"},
       kRead,
       "twenty/s05",
       1,
       0,
       EIO,
       Without(twenty, "s05"),
       ""},
      {"an operand's status runs out",
       "",
       {"big/*", literal},
       kLstat,
       "twenty/s01",
       1,
       0,
       ENOMEM,
       {},
       Cannot("examine", root + "/twenty/s01", ENOMEM)},
      {"an operand's status fails",
       "",
       {"big/*", literal},
       kLstat,
       "twenty/s01",
       1,
       0,
       EACCES,
       big,
       ""},
      // Writes to standard output.
      {"the first write fails", "twenty", {"*"}, kWrite, "", 1, 0, ENOSPC, {}, WriteError(ENOSPC)},
      {"a later write fails", "twenty", {"*"}, kWrite, "", 3, 0, EIO, first_two, WriteError(EIO)},
      {"a write interrupted", "twenty", {"*"}, kWrite, "", 2, 0, EINTR, twenty, ""},
  };
}

}  // namespace sumbox::test::faults
