// The option parser on an argument vector split from the input at NUL bytes,
// and the %q quoting on the raw input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/options.h"
#include "command_line/quote.h"
#include "fuzz_util.h"

namespace sumbox::fuzz {
namespace {

using Outcome = ParsedOptions::Outcome;

constexpr std::string_view kUsageName = "./bin/md5sum";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(const std::vector<std::string>& args, std::string_view arg) {
  for (const std::string& a : args) {
    if (a == arg) return true;
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is not produced either
}

// Reads `digits` lowercase hex digits at `*i`.
char32_t ReadHex(std::string_view text, std::size_t* i, int digits) {
  FUZZ_CHECK(*i + static_cast<std::size_t>(digits) <= text.size());
  char32_t value = 0;
  for (int k = 0; k < digits; ++k) {
    const int digit = HexValue(text[(*i)++]);
    FUZZ_CHECK(digit >= 0);
    value = (value << 4) | static_cast<char32_t>(digit);
  }
  return value;
}

// Undoes QuoteValue, checking on the way that every escape is the one the
// rules ask for and that everything left raw is printable UTF-8.  `original`
// is the quoted input, to check that \x stands only for bytes that start no
// well-formed sequence.
std::string Unquote(std::string_view quoted, std::string_view original) {
  FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
  const std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size();) {
    const auto byte = static_cast<unsigned char>(body[i]);
    if (byte == '\\') {
      FUZZ_CHECK(i + 1 < body.size());
      const char kind = body[i + 1];
      i += 2;
      static constexpr std::string_view kLetters = "abtnvfr";
      if (kind == '"' || kind == '\\') {
        out.push_back(kind);
      } else if (kLetters.find(kind) != std::string_view::npos) {
        out.push_back(static_cast<char>(7 + kLetters.find(kind)));
      } else if (kind == 'x') {
        const char32_t value = ReadHex(body, &i, 2);
        FUZZ_CHECK(value < 0x20 || value >= 0x7F);
        FUZZ_CHECK(value < 7 || value > 13);
        if (value >= 0x80) {
          char32_t ignored;
          FUZZ_CHECK(
              DecodeStrict(original.substr(std::min(out.size(), original.size())), &ignored) == 0);
        }
        out.push_back(static_cast<char>(value));
      } else if (kind == 'u') {
        const char32_t cp = ReadHex(body, &i, 4);
        FUZZ_CHECK(cp >= 0x80 && (cp < 0xD800 || cp > 0xDFFF));
        FUZZ_CHECK(!IsPrintable(cp));
        AppendUtf8(&out, cp);
      } else if (kind == 'U') {
        const char32_t cp = ReadHex(body, &i, 8);
        FUZZ_CHECK(cp > 0xFFFF && cp <= 0x10FFFF);
        FUZZ_CHECK(!IsPrintable(cp));
        AppendUtf8(&out, cp);
      } else {
        FUZZ_FAIL("unknown escape");
      }
      continue;
    }
    FUZZ_CHECK(byte != '"' && byte >= 0x20 && byte != 0x7F);
    char32_t cp;
    const std::size_t length = DecodeStrict(body.substr(i), &cp);
    FUZZ_CHECK(length > 0);  // the output is valid UTF-8
    FUZZ_CHECK(IsPrintable(cp));
    out.append(body.substr(i, length));
    i += length;
  }
  return out;
}

void CheckQuote(std::string_view text) {
  const std::string quoted = QuoteValue(text);
  FUZZ_CHECK(Unquote(quoted, text) == text);
}

// What the message of a rejection says must match the arguments.
void CheckRejection(const std::vector<std::string>& args, std::string_view message) {
  constexpr std::string_view kSyntax = "bad flag syntax: ";
  constexpr std::string_view kUndefined = "flag provided but not defined: -";
  constexpr std::string_view kBoolean = "invalid boolean value ";
  constexpr std::string_view kBooleanEnd = " for -author: parse error";
  constexpr std::string_view kNeedsArgument = "flag needs an argument: -install";
  if (StartsWith(message, kSyntax)) {
    const std::string_view arg = message.substr(kSyntax.size());
    FUZZ_CHECK(Contains(args, arg));
    FUZZ_CHECK(StartsWith(arg, "--") ? (arg.size() == 2 || arg[2] == '-' || arg[2] == '=')
                                     : (arg.size() == 1 || arg[1] == '=' || arg[1] == '-'));
  } else if (StartsWith(message, kUndefined)) {
    const std::string_view name = message.substr(kUndefined.size());
    FUZZ_CHECK(!name.empty() && name[0] != '-' && name.find('=') == std::string_view::npos);
    FUZZ_CHECK(name != "author" && name != "install" && name != "h" && name != "help");
  } else if (StartsWith(message, kBoolean)) {
    FUZZ_CHECK(message.size() >= kBoolean.size() + kBooleanEnd.size() &&
               message.substr(message.size() - kBooleanEnd.size()) == kBooleanEnd);
    const std::string_view quoted =
        message.substr(kBoolean.size(), message.size() - kBoolean.size() - kBooleanEnd.size());
    const std::string value = Unquote(quoted, "");
    FUZZ_CHECK(Contains(args, "-author=" + value) || Contains(args, "--author=" + value));
  } else {
    FUZZ_CHECK(message == kNeedsArgument);
    FUZZ_CHECK(!args.empty() && (args.back() == "-install" || args.back() == "--install"));
  }
}

void CheckOptions(const std::vector<std::string>& args) {
  const ParsedOptions parsed = ParseOptions(args, kUsageName);
  const std::string usage = UsageText(kUsageName);
  FUZZ_CHECK(StartsWith(usage, "Usage of " + std::string(kUsageName) + ":\n"));
  std::vector<std::string> extended = args;
  extended.push_back("-x");
  switch (parsed.outcome) {
    case Outcome::kHelp: {
      FUZZ_CHECK(parsed.diagnostics == usage);
      // Parsing stopped at the help request.
      FUZZ_CHECK(ParseOptions(extended, kUsageName).outcome == Outcome::kHelp);
      return;
    }
    case Outcome::kReject: {
      const std::string& text = parsed.diagnostics;
      FUZZ_CHECK(text.size() > usage.size() &&
                 text.compare(text.size() - usage.size(), usage.size(), usage) == 0);
      std::string_view message(text);
      message.remove_suffix(usage.size());
      FUZZ_CHECK(message.back() == '\n');
      message.remove_suffix(1);
      CheckRejection(args, message);
      // A later argument changes nothing, unless it supplies the missing value.
      if (!StartsWith(message, "flag needs an argument")) {
        FUZZ_CHECK(ParseOptions(extended, kUsageName).diagnostics == text);
      }
      return;
    }
    case Outcome::kRun:
      break;
  }
  FUZZ_CHECK(parsed.diagnostics.empty());
  FUZZ_CHECK(parsed.operands.size() <= args.size());
  const std::size_t k = args.size() - parsed.operands.size();
  FUZZ_CHECK(std::equal(parsed.operands.begin(), parsed.operands.end(), args.begin() + k));
  if (!parsed.operands.empty()) {
    // The first operand ends parsing by its form, or follows the "--" that did.
    const std::string& first = parsed.operands[0];
    FUZZ_CHECK(first.size() < 2 || first[0] != '-' || (k > 0 && args[k - 1] == "--"));
    // Nothing after the first operand is parsed.
    const ParsedOptions more = ParseOptions(extended, kUsageName);
    FUZZ_CHECK(more.outcome == Outcome::kRun && more.author == parsed.author &&
               more.install == parsed.install &&
               more.operands.size() == parsed.operands.size() + 1);
  }
  // The options alone give the same values.
  const ParsedOptions prefix = ParseOptions(
      std::vector<std::string>(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(k)),
      kUsageName);
  FUZZ_CHECK(prefix.outcome == Outcome::kRun && prefix.operands.empty() &&
             prefix.author == parsed.author && prefix.install == parsed.install);
  if (!parsed.install.empty()) {
    FUZZ_CHECK(Contains(args, parsed.install) || Contains(args, "-install=" + parsed.install) ||
               Contains(args, "--install=" + parsed.install));
  }
}

}  // namespace

// C linkage gives the entry points libFuzzer looks for their plain names.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = AsText(data, size);
  CheckQuote(text);
  CheckOptions(SplitAtNul(text));
  return 0;
}

}  // namespace sumbox::fuzz
