/*
 * Builds the "cannot open <path>: <reason>" failure, with the reason from strerror of the error
 * number.
 */
#include "system/status.h"

#include <cstring>

namespace sumbox {

Status CannotOpen(std::string_view path, int error) {
  std::string message = "cannot open ";
  message += path;
  message += ": ";
  message += std::strerror(error);
  return Status::Failure(std::move(message));
}

}  // namespace sumbox
