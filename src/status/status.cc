#include "status/status.h"

#include <cstring>

namespace sumbox {
namespace {

Status Cannot(std::string_view verb, std::string_view path, int error) {
  std::string message = "cannot ";
  message += verb;
  message += ' ';
  message += path;
  message += ": ";
  message += std::strerror(error);
  return Status::Failure(std::move(message));
}

}  // namespace

Status CannotOpen(std::string_view path, int error) { return Cannot("open", path, error); }

Status CannotList(std::string_view path, int error) { return Cannot("list", path, error); }

Status CannotExamine(std::string_view path, int error) { return Cannot("examine", path, error); }

Status CannotRead(std::string_view path, int error) { return Cannot("read", path, error); }

}  // namespace sumbox
