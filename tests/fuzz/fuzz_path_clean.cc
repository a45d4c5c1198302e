// Lexical path cleaning on the raw input: against a plain stack of
// components, the shape of a clean path, and rewrites that must not change
// the result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_util.h"
#include "text/path_clean.h"

namespace sumbox::fuzz {
namespace {

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// The rules applied one component at a time.
std::string Reference(std::string_view path) {
  const bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string_view> kept;
  for (const std::string_view part : Components(path)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (rooted) continue;
    }
    kept.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  return out.empty() ? "." : out;
}

}  // namespace

// C linkage gives the entry points libFuzzer looks for their plain names.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path = AsText(data, size);
  const std::string clean = CleanPath(path);
  const bool absolute = !path.empty() && path[0] == '/';

  FUZZ_CHECK(clean == Reference(path));
  FUZZ_CHECK(!clean.empty());
  FUZZ_CHECK(CleanPath(clean) == clean);
  FUZZ_CHECK((clean[0] == '/') == absolute);
  FUZZ_CHECK(clean.find("//") == std::string::npos);
  FUZZ_CHECK(clean == "/" || clean.back() != '/');
  FUZZ_CHECK(clean.size() <= path.size() || clean == ".");

  const std::vector<std::string_view> parts = Components(clean);
  if (clean == "/") FUZZ_CHECK(parts.empty());
  bool named = false;  // a component other than ".." came before
  for (const std::string_view part : parts) {
    FUZZ_CHECK(!part.empty());
    FUZZ_CHECK(part != "." || clean == ".");
    if (part == "..") {
      FUZZ_CHECK(!named && !absolute);
    } else {
      named = true;
    }
  }

  // Spellings of the same path.
  const std::string text(path);
  FUZZ_CHECK(CleanPath(text + "/") == (path.empty() ? "/" : clean));
  FUZZ_CHECK(CleanPath(text + "//.") == (path.empty() ? "/" : clean));
  if (!absolute) FUZZ_CHECK(CleanPath("./" + text) == clean);
  if (absolute) FUZZ_CHECK(CleanPath("/.." + text) == clean);
  // A named component and a ".." cancel out wherever they stand first.
  if (!absolute) FUZZ_CHECK(CleanPath("x/../" + text) == clean);
  return 0;
}

}  // namespace sumbox::fuzz
