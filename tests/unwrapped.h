// Reading an Expected value in a test.
#ifndef SUMBOX_TESTS_UNWRAPPED_H_
#define SUMBOX_TESTS_UNWRAPPED_H_

#include <string>

#include "system/status.h"

namespace sumbox::test {

// The value, or "failed: <message>" in its place, so that a failure shows in
// the assertion that compares it.
inline std::string Unwrapped(Expected<std::string> result) {
  if (result.ok()) return *result;
  return "failed: " + result.TakeStatus().message();
}

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_UNWRAPPED_H_
