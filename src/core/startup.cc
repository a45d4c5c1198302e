#include "core/startup.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/output.h"

ParsedOptions StartUp(int argc, char** argv) {
  std::string_view usage_name;
  std::vector<std::string> args;
  if (argc > 0 && argv[0] != nullptr) {
    usage_name = argv[0];
    args.assign(argv + 1, argv + argc);
  }
  ParsedOptions options = ParseOptions(args, usage_name);
  switch (options.outcome) {
    case ParsedOptions::Outcome::kRun:
      break;
    case ParsedOptions::Outcome::kHelp:
      output::PrintError(options.diagnostics);
      std::exit(0);
    case ParsedOptions::Outcome::kReject:
      output::PrintError(options.diagnostics);
      std::exit(2);
  }
  return options;
}
