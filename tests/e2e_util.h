// Helpers for tests: a scratch directory, and running the built binary
// through hard links under its command names.
#ifndef SUMBOX_TESTS_E2E_UTIL_H_
#define SUMBOX_TESTS_E2E_UTIL_H_

#include "binary_runner.h"
#include "temp_dir.h"

#endif  // SUMBOX_TESTS_E2E_UTIL_H_
