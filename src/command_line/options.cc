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

// Parsing stopped with `outcome`: nothing of what was parsed but the name the
// usage text shows, which follows `message` when there is one.
ParsedOptions Stopped(ParsedOptions::Outcome outcome, const std::string& message,
                      std::string_view invoked_as) {
  ParsedOptions parsed;
  parsed.outcome = outcome;
  parsed.invoked_as = invoked_as;
  parsed.diagnostics =
      message.empty() ? UsageText(invoked_as) : message + "\n" + UsageText(invoked_as);
  return parsed;
}

ParsedOptions Reject(const std::string& message, std::string_view invoked_as) {
  return Stopped(ParsedOptions::Outcome::kReject, message, invoked_as);
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args, std::string_view invoked_as) {
  ParsedOptions parsed;
  parsed.invoked_as = invoked_as;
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
      return Reject("bad flag syntax: " + arg, invoked_as);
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
                      invoked_as);
      }
      parsed.author = *flag;
    } else if (name == "install") {
      if (value) {
        parsed.install = *value;
      } else if (next < args.size()) {
        parsed.install = args[next++];  // whatever it is, even "--" or "-x"
      } else {
        return Reject("flag needs an argument: -install", invoked_as);
      }
    } else if (name == "h" || name == "help") {
      return Stopped(ParsedOptions::Outcome::kHelp, "", invoked_as);
    } else {
      return Reject("flag provided but not defined: -" + std::string(name), invoked_as);
    }
  }
  parsed.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  return parsed;
}

ParsedOptions ParseArguments(int argc, const char* const* argv) {
  std::string_view invoked_as;
  std::vector<std::string> args;
  if (argc > 0 && argv[0] != nullptr) {
    invoked_as = argv[0];
    args.assign(argv + 1, argv + argc);
  }
  return ParseOptions(args, invoked_as);
}

std::string UsageText(std::string_view invoked_as) {
  // One block per option in byte order of the name; the help texts are empty
  // and the defaults are their kinds' empty values, so neither is shown.
  return "Usage of " + std::string(invoked_as) +
         ":\n"
         "  -author\n"
         "    \t\n"
         "  -install string\n"
         "    \t\n";
}

}  // namespace sumbox
