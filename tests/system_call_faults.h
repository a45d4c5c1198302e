// One table of faults in single system calls of a digesting run, read by two
// runners: in-process, through the fault injector (system_call_faults_test.cc), and through
// the built binary under strace's fault injection
// (e2e_system_call_faults_test.cc).  Each case says which call fails, on
// which path, at which attempt, with which error, and what the run must then
// print and say.
#ifndef SUMBOX_TESTS_SYSTEM_CALL_FAULTS_H_
#define SUMBOX_TESTS_SYSTEM_CALL_FAULTS_H_

#include <string>
#include <vector>

#include "temp_dir.h"

namespace sumbox::test::faults {

using Names = std::vector<std::string>;

// The calls a case fails, by what the run asks of the system.
enum class Call {
  kOpen,           // opening a file, or a directory to list
  kReadDirectory,  // reading a directory's entries: getdents64
  kOpenDirectory,  // the status query inside making a directory stream
  kFstat,          // the status query of an opened file
  kLstat,          // the existence test of a literal operand
  kRead,           // a read of an opened file
  kWrite,          // a write to standard output
};

struct Case {
  const char* label;
  const char* cwd = "";  // below the fixture's root
  Names operands;        // "{root}" stands for the fixture's root directory
  Call call;
  // The path the fault is aimed at, below the root; "" is the root.  A fault
  // on a call that names its path (an open, an operand's status) reaches it
  // only where the run names the target in full: strace's -P compares a
  // relative path as written, so it would match no call.
  std::string target{};
  // The attempt on the target that fails, from 1, as the system counts it.
  // A directory's entries come many to one getdents64 call, but one to an
  // attempt of the in-process runner, which takes `in_process_at` instead
  // where it is set.
  int at = 1;
  int in_process_at = 0;
  int error;
  Names printed{};        // the lines printed, by path as shown, in order
  std::string message{};  // the run's failure line, or "" when it ends with status 0
};

// big/ holds more names than one getdents64 call returns, all of empty
// files; twenty/ holds s01 to s20, each file holding its own name.
class Fixture {
 public:
  Fixture();
  const TempDir& dir() const { return dir_; }
  // What a run prints for the files `printed`, named as shown.
  std::string Lines(const Names& printed) const;
  // `operand` with "{root}" replaced.
  std::string Operand(const std::string& operand) const;

 private:
  TempDir dir_;
};

// Every case, for a fixture whose root is `root`.
std::vector<Case> Cases(const std::string& root);

}  // namespace sumbox::test::faults

#endif  // SUMBOX_TESTS_SYSTEM_CALL_FAULTS_H_
