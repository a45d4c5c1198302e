// Operand expansion over a small fixture tree, with operands split from the
// input at NUL bytes.  The tree is made once, in a temporary directory, two
// levels below its top:
//   top.txt   p/mid.txt   p/root/  (the current directory while expanding)
// Operands that could leave it (absolute ones, more than two "..") are
// dropped, and its symbolic links point to siblings, so that every result
// names an entry that exists.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "expansion/name_pattern.h"
#include "expansion/operand_expansion.h"
#include "fuzz_util.h"
#include "system/real_system.h"
#include "test_values.h"
#include "text/path_clean.h"

namespace sumbox::fuzz {
namespace {

using test::MatchName;
using test::ToStrings;

std::string fixture_top;
int fixture_fd = -1;

void MakeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  FUZZ_CHECK(fd >= 0);
  ::close(fd);
}

void MakeDir(const std::string& path) { FUZZ_CHECK(::mkdir(path.c_str(), 0755) == 0); }

void MakeLink(const char* target, const std::string& path) {
  FUZZ_CHECK(::symlink(target, path.c_str()) == 0);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void RemoveFixture() {
  if (!fixture_top.empty()) ::nftw(fixture_top.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void MakeFixture() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/sumbox-fuzz-XXXXXX";
  FUZZ_CHECK(::mkdtemp(templ.data()) != nullptr);
  fixture_top = templ;
  std::atexit(RemoveFixture);
  MakeFile(fixture_top + "/top.txt");
  MakeDir(fixture_top + "/p");
  MakeFile(fixture_top + "/p/mid.txt");
  const std::string root = fixture_top + "/p/root";
  MakeDir(root);
  for (const char* name :
       {"a.txt", "b.txt", "B.txt", ".hidden.txt", "ab.txt", "x1.txt", "x[1].txt", "caf\xc3\xa9.txt",
        "bad\xff\xfe.txt", "\xe3\x80\x80", "-", "a\\b", "star*", "q?", "]"}) {
    MakeFile(root + "/" + name);
  }
  MakeLink("missing", root + "/dangling.txt");
  MakeLink("a.txt", root + "/lf");
  MakeLink("sub", root + "/ln");
  MakeDir(root + "/sub");
  MakeFile(root + "/sub/x.log");
  MakeFile(root + "/sub/y.log");
  MakeDir(root + "/sub/deep");
  MakeFile(root + "/sub/deep/z.log");
  MakeDir(root + "/other");
  MakeFile(root + "/other/x.log");
  MakeDir(root + "/.hid");
  MakeFile(root + "/.hid/f");
  fixture_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  FUZZ_CHECK(fixture_fd >= 0);
}

// Whether the operand stays inside the fixture whatever it matches.
bool Confined(const std::string& operand) {
  if (!operand.empty() && operand[0] == '/') return false;
  int dots = 0;  // overlapping, so "..." counts twice: an upper bound
  for (std::size_t i = operand.find(".."); i != std::string::npos; i = operand.find("..", i + 1)) {
    ++dots;
  }
  return dots <= 2;
}

bool ByteLess(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? c < 0 : a.size() < b.size();
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void CheckOperand(const std::string& operand, const std::vector<std::string>& paths) {
  if (!HasWildcard(operand)) {
    // Taken as it is when there is such an entry, else nothing.
    FUZZ_CHECK(paths ==
               (Exists(operand) ? std::vector<std::string>{operand} : std::vector<std::string>{}));
    return;
  }
  const std::size_t slash = operand.rfind('/');
  const std::string pattern = slash == std::string::npos ? operand : operand.substr(slash + 1);
  for (const std::string& path : paths) {
    FUZZ_CHECK(CleanPath(path) == path);
    FUZZ_CHECK(Exists(path));
    const std::size_t cut = path.rfind('/');
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    FUZZ_CHECK(name != "." && name != "..");
    FUZZ_CHECK(MatchName(pattern, name) == MatchResult::kMatched);
  }
}

// The fixture never runs out of descriptors or memory: expansion succeeds.
std::vector<std::string> Expand(System& system, const std::vector<std::string>& operands) {
  Expected<PathList> paths = ExpandOperands(system, operands);
  FUZZ_CHECK(paths.ok());
  return ToStrings(*paths);
}

void Check(const std::vector<std::string>& operands) {
  RealSystem system;
  const std::vector<std::string> paths = Expand(system, operands);
  for (std::size_t i = 1; i < paths.size(); ++i) FUZZ_CHECK(ByteLess(paths[i - 1], paths[i]));

  // Each operand is expanded on its own; the list is their union.
  std::vector<std::string> all;
  for (const std::string& operand : operands) {
    const std::vector<std::string> own = Expand(system, {operand});
    CheckOperand(operand, own);
    all.insert(all.end(), own.begin(), own.end());
  }
  std::sort(all.begin(), all.end(), ByteLess);
  all.erase(std::unique(all.begin(), all.end()), all.end());
  FUZZ_CHECK(all == paths);
  for (const std::string& path : paths) FUZZ_CHECK(Exists(path));
  for (const std::string& operand : operands) {
    if (!HasWildcard(operand)) FUZZ_CHECK(Contains(paths, operand) == Exists(operand));
  }
}

}  // namespace

// C linkage gives the entry points libFuzzer looks for their plain names.

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> operands;
  for (std::string& operand : SplitAtNul(AsText(data, size))) {
    if (Confined(operand)) operands.push_back(std::move(operand));
  }
  // Only while expanding: libFuzzer's own paths may be relative.
  const int saved = ::open(".", O_RDONLY | O_DIRECTORY);
  FUZZ_CHECK(saved >= 0 && ::fchdir(fixture_fd) == 0);
  Check(operands);
  FUZZ_CHECK(::fchdir(saved) == 0);
  ::close(saved);
  return 0;
}

}  // namespace sumbox::fuzz
