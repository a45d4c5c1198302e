#include "paths/path_list.h"

#include <algorithm>
#include <cstring>

namespace sumbox {

void PathList::Append(std::string_view path) {
  starts_.push_back(bytes_.size());
  bytes_.append(path);
  bytes_.push_back('\0');
}

void PathList::AppendEntry(std::string_view clean_dir, std::string_view name) {
  starts_.push_back(bytes_.size());
  if (clean_dir != ".") {
    bytes_.append(clean_dir);
    if (clean_dir != "/") bytes_.push_back('/');
  }
  bytes_.append(name);
  bytes_.push_back('\0');
}

void PathList::Truncate(std::size_t count) {
  if (count >= starts_.size()) return;
  bytes_.resize(starts_[count]);
  starts_.resize(count);
}

void PathList::Clear() {
  bytes_.clear();
  starts_.clear();
}

void PathList::SortAndDropRepeats() {
  // strcmp compares bytes as unsigned values, and the NUL ending a path sorts
  // it before any longer path it begins.
  const char* const bytes = bytes_.data();
  const auto less = [bytes](std::size_t a, std::size_t b) {
    return std::strcmp(bytes + a, bytes + b) < 0;
  };
  const auto equal = [bytes](std::size_t a, std::size_t b) {
    return std::strcmp(bytes + a, bytes + b) == 0;
  };
  std::sort(starts_.begin(), starts_.end(), less);
  starts_.erase(std::unique(starts_.begin(), starts_.end(), equal), starts_.end());
}

}  // namespace sumbox
