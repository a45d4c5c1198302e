#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "digesting/message_digest.h"
#include "run/run.h"
#include "system/environment_scrub.h"
#include "system/output.h"
#include "system/real_system.h"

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
  sumbox::DropForeignEnvironment(envp);
}
__attribute__((section(".preinit_array"),
               used)) void (*g_early)(int, char**, char**) = DropForeignEnvironmentEarly;
#else
void DropForeignEnvironmentEarly() { sumbox::DropForeignEnvironment(environ); }
__attribute__((section(".preinit_array"), used)) void (*g_early)() = DropForeignEnvironmentEarly;
#endif

}  // namespace

// The one place the process ends: the run says how, this carries it out.
int main(int argc, char** argv) {
  // Before libcrypto's first allocation, so that running out inside it is
  // known as such.  It cannot have allocated yet: nothing has called it.
  (void)sumbox::RouteCryptoAllocations({std::malloc, std::realloc});
  sumbox::RealSystem system;
  sumbox::Output out(system);
  // A write to a closed pipe then fails with EPIPE and each writer decides:
  // standard output ends the run by SIGPIPE, standard error goes on.
  sumbox::RealSystem::IgnoreSignal(SIGPIPE);
  // A write past the file-size limit then fails with EFBIG and is reported
  // like a full disk, instead of killing the run without a word.
  sumbox::RealSystem::IgnoreSignal(SIGXFSZ);
  const sumbox::RunEnding ending = sumbox::Run(system, out, argc, argv);
  if (ending.by_sigpipe) {
    sumbox::RealSystem::EndBySignal(SIGPIPE);
    out.Report(sumbox::WriteFailure(EPIPE));  // the signal could not end it
  }
  return ending.exit_status;
}
