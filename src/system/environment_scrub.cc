/*
 * Keeps only the listed environment variables by blanking every other entry's text in place, with
 * KeepsEnvironmentEntry deciding each entry that DropForeignEnvironment walks over.
 */
#include "system/environment_scrub.h"

namespace sumbox {

namespace {

constexpr std::string_view kKept[] = {
    "PWD",
#ifdef SUMBOX_KEEP_SANITIZER_OPTIONS
    "ASAN_OPTIONS",
    "UBSAN_OPTIONS",
    "LSAN_OPTIONS",
#endif
};

}  // namespace

bool KeepsEnvironmentEntry(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return false;
  // Only the first '=' ends the name: "PWD=/a=b" gives "PWD" and is kept, while "PWD" with no '='
  // is dropped.
  const std::string_view name = entry.substr(0, equals);
  for (std::string_view kept : kKept) {
    if (name == kept) return true;
  }
  return false;
}

void DropForeignEnvironment(char** envp) {
  if (envp == nullptr) return;
  for (char** entry = envp; *entry != nullptr; ++entry) {
    // An empty entry names no variable: every lookup passes over it.
    if (!KeepsEnvironmentEntry(*entry)) **entry = '\0';
  }
}

}  // namespace sumbox
