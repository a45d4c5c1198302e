/*
 * Takes the arguments after argv[0] as the argument list, and argv[0] as both the usage name and
 * invoked_as.
 */
#include "core/startup.h"

#include <string>
#include <vector>

ParsedOptions ParseArguments(int argc, const char* const* argv) {
  std::string_view usage_name;
  std::vector<std::string> args;
  if (argc > 0 && argv[0] != nullptr) {
    usage_name = argv[0];
    args.assign(argv + 1, argv + argc);
  }
  ParsedOptions options = ParseOptions(args, usage_name);
  options.invoked_as = usage_name;
  return options;
}
