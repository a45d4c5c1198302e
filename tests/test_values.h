// The program's results as plain values that an assertion compares, and the
// one-call forms of what the program does in steps.
#ifndef SUMBOX_TESTS_TEST_VALUES_H_
#define SUMBOX_TESTS_TEST_VALUES_H_

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "digesting/message_digest.h"
#include "digesting/white_space.h"
#include "expansion/name_pattern.h"
#include "paths/path_list.h"
#include "status/status.h"
#include "text/utf8.h"

namespace sumbox::test {

// The value, or "failed: <message>" in its place, so that a failure shows in
// the assertion that compares it.
inline std::string Unwrapped(Expected<std::string> result) {
  if (result.ok()) return *result;
  return "failed: " + result.TakeStatus().message();
}

inline std::vector<std::string> ToStrings(const PathList& list) {
  std::vector<std::string> paths;
  paths.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) paths.emplace_back(list[i]);
  return paths;
}

// The hex digest of all of `data`, in one call.
inline Expected<std::string> ComputeHexDigest(Algorithm algorithm, std::string_view data) {
  Digest digest(algorithm);
  digest.Write(data);
  Expected<std::string> bytes = digest.Finish();
  if (!bytes.ok()) return bytes.TakeStatus();
  return HexEncode(*bytes);
}

// One-off test of `name` against `pattern`.
inline MatchResult MatchName(std::string_view pattern, std::string_view name) {
  return NamePattern(pattern).Match(name);
}

// `data` without its longest prefix and longest suffix made only of
// well-formed UTF-8 encodings of white space: the in-memory definition that
// the streaming trimmer is checked against.  At most one of the last one to
// four bytes can be a whole well-formed sequence, since a sequence's later
// bytes are all continuation bytes and its first byte is not.
inline std::string_view TrimWhiteSpace(std::string_view data) {
  while (!data.empty()) {
    const Utf8Char c = DecodeUtf8(data);
    if (!c.valid || !IsWhiteSpace(c.code_point)) break;
    data.remove_prefix(c.length);
  }
  while (!data.empty()) {
    std::size_t white = 0;
    for (std::size_t k = 1; k <= 4 && k <= data.size(); ++k) {
      const Utf8Char c = DecodeUtf8(data.substr(data.size() - k));
      if (c.valid && c.length == k) {
        if (IsWhiteSpace(c.code_point)) white = k;
        break;
      }
    }
    if (white == 0) break;
    data.remove_suffix(white);
  }
  return data;
}

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_TEST_VALUES_H_
