// The environment sumbox runs with.
//
// The only variable sumbox itself reads is PWD (the link installer's current
// directory).  The libraries it is linked with read others: libcrypto takes
// OPENSSL_ia32cap as an override of its CPU probe (a wrong value crashes the
// run with an illegal instruction), OPENSSL_CONF, OPENSSL_MODULES and more.
// So that no variable but PWD can change a digest, an exit status or the
// output, every other entry is dropped before any library initialiser runs.
//
// What runs before that is out of its reach: the C library's start-up reads
// GLIBC_TUNABLES and the allocator's MALLOC_*_ variables first (they change
// memory use and speed, and so whether a memory limit is reached, but no
// result), and in a dynamically linked build the dynamic loader honours
// LD_PRELOAD, LD_LIBRARY_PATH and the like, which choose the code that runs.
// That is sound for a program that is not setuid or setgid: whoever sets its
// environment can run any code with the same rights anyway.  The scrub keeps
// stray settings from changing results; it is no guard against the caller.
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
