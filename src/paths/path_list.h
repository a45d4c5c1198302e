// A list of paths kept end to end in one buffer, each ended by a NUL byte, so
// that a million of them cost little more than their text.
#ifndef SUMBOX_PATHS_PATH_LIST_H_
#define SUMBOX_PATHS_PATH_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sumbox {

class PathList {
 public:
  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  // The path at `index`, NUL-terminated.
  const char* operator[](std::size_t index) const { return bytes_.data() + starts_[index]; }

  // Appends `path`, which holds no NUL byte.
  void Append(std::string_view path);
  // Appends what lexical cleaning makes of `clean_dir` + "/" + `name`, when
  // `clean_dir` is clean already and `name` is a directory entry (never "",
  // "." or "..", never holding "/").
  void AppendEntry(std::string_view clean_dir, std::string_view name);
  // Drops the paths from `count` on; only before SortAndDropRepeats().
  void Truncate(std::size_t count);
  void Clear();
  void Swap(PathList& other) noexcept {
    bytes_.swap(other.bytes_);
    starts_.swap(other.starts_);
  }

  // Sorts the paths in ascending byte order (bytes as unsigned values, a
  // proper prefix first) and keeps one of each run of equal paths.
  void SortAndDropRepeats();

 private:
  std::string bytes_;
  std::vector<std::size_t> starts_;  // where each path begins in bytes_
};

}  // namespace sumbox

#endif  // SUMBOX_PATHS_PATH_LIST_H_
