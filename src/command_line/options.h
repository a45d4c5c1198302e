// Start-up option parsing.  Pure: it returns what to print instead of
// printing, so every accepted form and message is tested directly.
#ifndef SUMBOX_COMMAND_LINE_OPTIONS_H_
#define SUMBOX_COMMAND_LINE_OPTIONS_H_

#include <string>
#include <string_view>
#include <vector>

namespace sumbox {

struct ParsedOptions {
  enum class Outcome {
    kRun,     // go on to dispatch
    kHelp,    // usage requested: print `diagnostics` to stderr, exit 0
    kReject,  // bad option: print `diagnostics` to stderr, exit 2
  };
  Outcome outcome = Outcome::kRun;
  bool author = false;
  std::string install;
  std::vector<std::string> operands;
  // The first element of the argument vector, exactly as passed: the name
  // the usage text shows, and the program path where the system records none.
  std::string invoked_as;
  // Text for standard error when the outcome is not kRun: the message (if
  // any) and the usage text.
  std::string diagnostics;
};

// Parses the arguments that follow the program path, for a run whose first
// element of the argument vector was `invoked_as`, which the result carries.
ParsedOptions ParseOptions(const std::vector<std::string>& args, std::string_view invoked_as);

// ParseOptions over the process's argument vector.  An empty vector (argc
// == 0) is taken as a program path with no arguments, shown as "" in the
// usage header.
ParsedOptions ParseArguments(int argc, const char* const* argv);

// The usage text, headed by `invoked_as`.
std::string UsageText(std::string_view invoked_as);

}  // namespace sumbox

#endif  // SUMBOX_COMMAND_LINE_OPTIONS_H_
