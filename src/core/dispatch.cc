/*
 * Run parses the arguments, answers help or rejection with diagnostics and status 0 or 2, and
 * otherwise hands the options to RunMode. RunMode runs the banner, the installer, or a digest
 * whose command comes from the program name or else the first operand. Digesting reads standard
 * input when no operands remain, or else each expanded path. Every mode returns out.ending().
 */
#include "core/dispatch.h"

#include "core/digest.h"
#include "core/program_name.h"
#include "core/startup.h"
#include "digest/file_hash.h"
#include "digest/file_list.h"
#include "digest/stdin_digest.h"
#include "install/banner.h"
#include "install/link_installer.h"

CommandChoice ChooseCommand(std::string_view program_name,
                            const std::vector<std::string>& operands) {
  if (const Command* command = FindCommand(program_name)) return {command, false};
  if (operands.empty()) return {};
  // Consulted only when the program name names no command; with no operands the choice stays
  // empty.
  if (const Command* command = FindCommand(operands.front())) return {command, true};
  return {};
}

namespace {

// Digests every path the operands expand to; false when the run had to stop.
bool PrintFileDigests(sys::System& system, output::Output& out, Algorithm algorithm,
                      const std::vector<std::string>& operands) {
  const Expansion expansion = ExpandOperands(system, operands);
  if (expansion.exhausted) {
    out.FailToOpen(expansion.exhausted->path, expansion.exhausted->error);
    return false;
  }
  const PathList& paths = expansion.paths;
  if (paths.empty()) return true;
  // PrintFileDigest resets this state for each path, so one allocation serves the whole list.
  Digest digest(algorithm);  // one state, reset for each file
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!PrintFileDigest(system, out, digest, paths[i])) return false;
  }
  return true;
}

}  // namespace

sys::RunEnding RunMode(sys::System& system, output::Output& out, ParsedOptions options) {
  if (options.author) {
    (void)PrintMakerBanner(out);
    return out.ending();
  }
  if (!options.install.empty()) {
    (void)InstallCommandLinks(system, out, options.install);
    return out.ending();
  }
  std::vector<std::string>& operands = options.operands;
  const CommandChoice choice = ChooseCommand(ReadProgramName(system, options.invoked_as), operands);
  if (choice.command == nullptr) return out.ending();
  // The operand that named the command is not a file; if it was the only operand, the list becomes
  // empty and standard input is digested.
  if (choice.took_first_operand) operands.erase(operands.begin());

  const Algorithm algorithm = choice.command->algorithm;
  if (operands.empty()) {
    (void)PrintStandardInputDigest(system, out, algorithm);
  } else {
    (void)PrintFileDigests(system, out, algorithm, operands);
  }
  return out.ending();
}

sys::RunEnding Run(sys::System& system, int argc, const char* const* argv) {
  output::Output out(system);
  ParsedOptions options = ParseArguments(argc, argv);
  switch (options.outcome) {
    case ParsedOptions::Outcome::kRun:
      return RunMode(system, out, std::move(options));
    case ParsedOptions::Outcome::kHelp:
      out.PrintError(options.diagnostics);
      return sys::RunEnding::Exit(0);
    case ParsedOptions::Outcome::kReject:
      out.PrintError(options.diagnostics);
      return sys::RunEnding::Exit(2);
  }
  // Reached only if outcome holds a value outside the three cases; it ends like a rejection.
  return sys::RunEnding::Exit(2);
}
