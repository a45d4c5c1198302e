#include <unistd.h>

#include "core/dispatch.h"
#include "core/environment.h"
#include "core/output.h"
#include "core/startup.h"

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

int main(int argc, char** argv) {
  output::IgnoreSigpipe();
  ParsedOptions options = StartUp(argc, argv);
  Dispatch(options);
  return 0;
}
