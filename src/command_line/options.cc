#include "command_line/options.h"

#include <array>
#include <optional>

#include "command_line/quote.h"

namespace sumbox {

namespace {

// The attached values `author` accepts, and what each means.
std::optional<bool> ParseBool(std::string_view value) {
  static constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "true", "TRUE", "True"};
  static constexpr std::array<std::string_view, 6> kFalse = {"0",     "f",     "F",
                                                             "false", "FALSE", "False"};
  for (std::string_view word : kTrue) {
    if (value == word) return true;
  }
  for (std::string_view word : kFalse) {
    if (value == word) return false;
  }
  return std::nullopt;
}

ParsedOptions Reject(std::string message, std::string_view usage_name) {
  ParsedOptions parsed;
  parsed.outcome = ParsedOptions::Outcome::kReject;
  parsed.diagnostics = std::move(message) + "\n" + UsageText(usage_name);
  return parsed;
}

ParsedOptions Help(std::string_view usage_name) {
  ParsedOptions parsed;
  parsed.outcome = ParsedOptions::Outcome::kHelp;
  parsed.diagnostics = UsageText(usage_name);
  return parsed;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args, std::string_view usage_name) {
  ParsedOptions parsed;
  std::size_t next = 0;
  while (next < args.size()) {
    const std::string& arg = args[next];
    // "-", the empty argument and anything not starting with "-" are the
    // first operand.
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") {
      ++next;
      break;
    }
    std::string_view rest(arg);
    rest.remove_prefix(rest[1] == '-' ? 2 : 1);
    if (rest.empty() || rest[0] == '-' || rest[0] == '=') {
      return Reject("bad flag syntax: " + arg, usage_name);
    }
    ++next;

    const std::size_t equals = rest.find('=');
    const std::string_view name = rest.substr(0, equals);
    const std::optional<std::string_view> value =
        equals == std::string_view::npos ? std::nullopt : std::optional(rest.substr(equals + 1));

    if (name == "author") {
      if (!value) {
        parsed.author = true;  // never takes the next argument
        continue;
      }
      const std::optional<bool> flag = ParseBool(*value);
      if (!flag) {
        return Reject("invalid boolean value " + QuoteValue(*value) + " for -author: parse error",
                      usage_name);
      }
      parsed.author = *flag;
    } else if (name == "install") {
      if (value) {
        parsed.install = *value;
      } else if (next < args.size()) {
        parsed.install = args[next++];  // whatever it is, even "--" or "-x"
      } else {
        return Reject("flag needs an argument: -install", usage_name);
      }
    } else if (name == "h" || name == "help") {
      return Help(usage_name);
    } else {
      return Reject("flag provided but not defined: -" + std::string(name), usage_name);
    }
  }
  parsed.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  return parsed;
}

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

std::string UsageText(std::string_view usage_name) {
  // One block per option in byte order of the name; the help texts are empty
  // and the defaults are their kinds' empty values, so neither is shown.
  return "Usage of " + std::string(usage_name) +
         ":\n"
         "  -author\n"
         "    \t\n"
         "  -install string\n"
         "    \t\n";
}

}  // namespace sumbox
