// The environment sumbox runs with.
//
// The only variable sumbox itself reads is PWD (the link installer's current
// directory).  The libraries it is linked with read others: libcrypto takes
// OPENSSL_ia32cap as an override of its CPU probe (a wrong value crashes the
// run with an illegal instruction), OPENSSL_CONF, OPENSSL_MODULES and more.
// So that no variable but PWD can change a digest, an exit status or the
// output, every other entry is dropped before any library initialiser runs.
#ifndef SUMBOX_SYSTEM_ENVIRONMENT_SCRUB_H_
#define SUMBOX_SYSTEM_ENVIRONMENT_SCRUB_H_

#include <string_view>

namespace sumbox {

// True for an entry ("NAME=value") that sumbox keeps: PWD, and in sanitizer
// builds the sanitizer runtimes' own options.
bool KeepsEnvironmentEntry(std::string_view entry);

// Drops every entry of the null-terminated array `envp` that
// KeepsEnvironmentEntry refuses, by emptying its text in place.  The array
// itself is left as it is: its length, its terminating null and what follows
// it in memory (the auxiliary vector) stay where the system put them, and the
// C library, which may adopt the array only later, sees the same entries.
void DropForeignEnvironment(char** envp);

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_ENVIRONMENT_SCRUB_H_
