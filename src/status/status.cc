/*
 * Builds the one failure message for a file step that ran out of descriptors or memory; any other
 * error, or 0, gives a success.
 */
#include "status/status.h"

#include <cstring>

namespace sumbox {
namespace {

std::string_view Verb(FileStep step) {
  switch (step) {
    case FileStep::kOpen:
      return "open";
    case FileStep::kList:
      return "list";
    case FileStep::kExamine:
      return "examine";
    case FileStep::kRead:
      return "read";
  }
  // Reached only for a value outside the four named steps.
  return "use";
}

}  // namespace

Status PassOverUnlessExhausted(FileStep step, std::string_view path, int error) {
  if (!IsResourceExhaustion(error)) return {};
  std::string message = "cannot ";
  message += Verb(step);
  message += ' ';
  message += path;
  message += ": ";
  message += std::strerror(error);
  return Status::Failure(std::move(message));
}

}  // namespace sumbox
