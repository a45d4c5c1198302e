#include <csignal>
#include <cerrno>

#include "base/environment.h"
#include "base/output.h"
#include "base/real_system.h"
#include "core/dispatch.h"

#if !defined(__GLIBC__)
extern char** environ;  // POSIX leaves declaring it to the program
#endif

namespace {

// Runs from the executable's pre-initialisation array: before every library
// initialiser (libcrypto reads OPENSSL_ia32cap in one), whether the libraries
// are linked statically or shared.  The C library passes the environment
// array; in a shared build it adopts that same array only afterwards.
#if defined(__GLIBC__)
void DropForeignEnvironmentEarly(int /*argc*/, char** /*argv*/, char** envp) {
  DropForeignEnvironment(envp);
}
__attribute__((section(".preinit_array"),
               used)) void (*g_early)(int, char**, char**) = DropForeignEnvironmentEarly;
#else
void DropForeignEnvironmentEarly() { DropForeignEnvironment(environ); }
__attribute__((section(".preinit_array"), used)) void (*g_early)() = DropForeignEnvironmentEarly;
#endif

}  // namespace

// The one place the process ends: the run says how, this carries it out.
int main(int argc, char** argv) {
  sys::RealSystem system;
  // A write to a closed pipe then fails with EPIPE and each writer decides:
  // standard output ends the run by SIGPIPE, standard error goes on.
  system.IgnoreSignal(SIGPIPE);
  const sys::RunEnding ending = Run(system, argc, argv);
  if (ending.by_sigpipe) {
    system.EndBySignal(SIGPIPE);
    output::Output(system).PrintWriteError(EPIPE);  // the signal could not end it
  }
  return ending.exit_status;
}
