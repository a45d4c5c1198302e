// The program's results as plain values that an assertion compares, and the
// one-call forms of what the program does in steps.
#ifndef SUMBOX_TESTS_TEST_VALUES_H_
#define SUMBOX_TESTS_TEST_VALUES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "digesting/message_digest.h"
#include "expansion/name_pattern.h"
#include "paths/path_list.h"
#include "status/status.h"
#include "text/hex.h"

namespace sumbox::test {

// How many bytes each read of a file asks for, as the manual states: written
// here, not taken from the program's constant, so that a change of the
// program's shows.
inline constexpr std::size_t kFileReadBytes = 8192;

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

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_TEST_VALUES_H_
