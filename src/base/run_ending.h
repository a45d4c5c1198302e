// How a run ends.  Code below main() only says so; main() carries it out.
#ifndef SUMBOX_BASE_RUN_ENDING_H_
#define SUMBOX_BASE_RUN_ENDING_H_

namespace sys {

struct RunEnding {
  int exit_status = 0;
  // The reader of standard output has gone: end by SIGPIPE, as a pipeline
  // expects.  `exit_status` applies only if the signal cannot end the process.
  bool by_sigpipe = false;

  static RunEnding Exit(int status) { return {status, false}; }
  static RunEnding Sigpipe() { return {1, true}; }
  friend bool operator==(const RunEnding&, const RunEnding&) = default;
};

}  // namespace sys

#endif  // SUMBOX_BASE_RUN_ENDING_H_
