#include "core/options.h"

// Placeholder until the parser lands: every argument is an operand.
ParsedOptions ParseOptions(const std::vector<std::string>& args, std::string_view) {
  ParsedOptions parsed;
  parsed.operands = args;
  return parsed;
}

std::string UsageText(std::string_view usage_name) {
  return "Usage of " + std::string(usage_name) + ":\n";
}
