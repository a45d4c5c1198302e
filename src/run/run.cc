/*
 * Carries one run from the argument vector to its ending: RunArguments parses the options and
 * answers help or a rejection itself, RunMode carries out the one mode they ask for, and that
 * mode's Status is reported and turned into a RunEnding. Run wraps the whole so that memory
 * running out anywhere ends with status 1.
 */
#include "run/run.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "banner/maker_banner.h"
#include "commands/command_choice.h"
#include "commands/command_table.h"
#include "digesting/file_digest.h"
#include "digesting/standard_input_digest.h"
#include "expansion/operand_expansion.h"
#include "installing/link_installer.h"

namespace sumbox {
Status RunMode(System& system, Output& out, ParsedOptions options) {
  // The banner is checked before the installer, and either one returns before any command is
  // chosen.
  if (options.author) return PrintMakerBanner(out);
  if (!options.install.empty()) return InstallCommandLinks(system, out, options.install);

  std::vector<std::string>& operands = options.operands;
  const CommandChoice choice = ChooseCommand(ReadProgramName(system, options.invoked_as), operands);
  if (choice.command == nullptr) return {};
  // The first operand served to choose the command, so it is dropped before the rest are taken as
  // files.
  if (choice.took_first_operand) operands.erase(operands.begin());

  const Algorithm algorithm = choice.command->algorithm;
  // With no operands left, standard input is digested instead.
  if (operands.empty()) return PrintStandardInputDigest(system, out, algorithm);
  Expected<PathList> paths = ExpandOperands(system, operands);
  if (!paths.ok()) return paths.TakeStatus();
  return PrintFileDigests(system, out, algorithm, *paths);
}

namespace {

RunEnding RunArguments(System& system, Output& out, int argc, const char* const* argv) {
  ParsedOptions options = ParseArguments(argc, argv);
  switch (options.outcome) {
    case ParsedOptions::Outcome::kRun:
      break;
    case ParsedOptions::Outcome::kHelp:
      out.PrintError(options.diagnostics);
      return RunEnding::Exit(0);
    case ParsedOptions::Outcome::kReject:
      out.PrintError(options.diagnostics);
      return RunEnding::Exit(2);
  }
  const Status status = RunMode(system, out, std::move(options));
  out.Report(status);
  return status.ending();
}

}  // namespace

RunEnding Run(System& system, Output& out, int argc, const char* const* argv) {
  try {
    return RunArguments(system, out, argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // A run that cannot finish must not look like one that did.
  out.PrintError("out of memory\n");
  return RunEnding::Exit(1);
}

}  // namespace sumbox
