// Running the built binary under strace's fault injection, and telling when
// this machine cannot.
#ifndef SUMBOX_TESTS_STRACE_INJECTION_H_
#define SUMBOX_TESTS_STRACE_INJECTION_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace sumbox::test {

// The strace program on PATH, or "".
std::string FindStrace();

// The machine an ELF file is built for (its e_machine field), or -1.
int ElfMachine(const std::string& path);

// The names strace knows the binary's system calls by, which differ between
// machines and with the C library's choice of call.
struct SystemCallNames {
  const char* open;    // of a file, and of a directory to list
  const char* status;  // of an open file, of a path, and fdopendir's own
  const char* read_directory;
  const char* read;
  const char* write;
  const char* poll;
  const char* readlink;
};
// Those of the built binary's machine: on i386 the C library asks for a
// file's status by statx, where x86-64's asks by newfstatat.
const SystemCallNames& BinaryCallNames();

// `command` run by `strace` with `options` (such as "-e", "inject=..."),
// following forks, strace's own report going to `trace` (the lines of the
// calls it traced, "(INJECTED)" on those it failed).
Invocation UnderStrace(const std::string& strace, Invocation command,
                       const std::vector<std::string>& options,
                       const std::string& trace = "/dev/null");

// One finished call of a trace: "PID NAME(ARGUMENTS) = RESULT".
struct TracedCall {
  std::string name, arguments, result;
};
// The finished calls of the trace file `path`, in order.
std::vector<TracedCall> TracedCalls(const std::string& path);

// The program that `strace`, a run of UnderStrace, started: its child, once
// it has one; -1 when strace ended first.
pid_t TracedProgram(const Process& strace);

// For `strace`, a run of UnderStrace writing its report to `trace`, whose
// injection stops the program by SIGSTOP (signal=SIGSTOP): waits until the
// report shows the program stopped, runs `stopped`, and lets the program go
// on.  Whether it was seen stopped; `stopped` runs either way.
bool WhileStopped(const Process& strace, const std::string& trace,
                  const std::function<void()>& stopped);

// Why the binary does not run as itself here, or "": stopped at its first
// instruction, the process's executable is the binary itself, not an
// emulator that the system starts for it (binfmt_misc).  A reason that begins
// "an emulator" means one runs it.
std::string WhyNotNative();

// Why strace cannot show the binary's own system calls here, strace being
// installed, or "": the binary must run as itself, not under an emulator,
// whose calls strace would see instead of the program's, and a run of it
// must run under strace.
std::string WhyNotTraceable(const std::string& strace);

// Ends a test that needs strace, the program `strace` (FindStrace), to see
// the binary's own system calls, when it cannot here.
#define SUMBOX_SKIP_UNLESS_TRACEABLE(strace)                                           \
  do {                                                                                 \
    if ((strace).empty()) SUMBOX_SKIP_FOR_MISSING_TOOL("strace is not installed");     \
    if (const std::string why = ::sumbox::test::WhyNotTraceable(strace); !why.empty()) \
      GTEST_SKIP() << why;                                                             \
  } while (false)

// Why `inject` (strace's -e inject= value) cannot be injected into the
// binary here, strace being installed (a missing strace is the caller's to
// tell: SUMBOX_SKIP_FOR_MISSING_TOOL), or "": as WhyNotTraceable, with
// `probe`, a run of the binary, traced with `inject` aimed at `never`, a
// path the run never touches.
std::string WhyNotInjectable(const std::string& strace, const Invocation& probe,
                             const std::string& inject, const std::string& never);

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_STRACE_INJECTION_H_
