// Running the built binary under strace's fault injection, and telling when
// this machine cannot.
#ifndef SUMBOX_TESTS_STRACE_INJECTION_H_
#define SUMBOX_TESTS_STRACE_INJECTION_H_

#include <string>
#include <vector>

#include "binary_runner.h"

namespace sumbox::test {

// The strace program on PATH, or "".
std::string FindStrace();

// The machine an ELF file is built for (its e_machine field), or -1.
int ElfMachine(const std::string& path);

// `command` run by `strace` with `options` (such as "-e", "inject=..."),
// following forks, strace's own report going to `trace` (the lines of the
// calls it traced, "(INJECTED)" on those it failed).
Invocation UnderStrace(const std::string& strace, Invocation command,
                       const std::vector<std::string>& options,
                       const std::string& trace = "/dev/null");

// Why `inject` (strace's -e inject= value) cannot be injected into the
// binary here, strace being installed (a missing strace is the caller's to
// tell: SUMBOX_SKIP_FOR_MISSING_TOOL), or "": `probe`, a run of the binary,
// is traced with it aimed at `never`, a path the run never touches.
std::string WhyNotInjectable(const std::string& strace, const Invocation& probe,
                             const std::string& inject, const std::string& never);

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_STRACE_INJECTION_H_
