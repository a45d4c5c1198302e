#include "system/directory_listing.h"

#include <fcntl.h>

namespace sumbox {

Expected<Listing> ListDirectory(System& system, const char* path,
                                const std::function<bool(std::string_view name)>& each) {
  const CallResult<int> opened = system.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = opened.error;
  if (opened.ok()) {
    const CallResult<DIR*> dir = system.OpenDirectory(opened.value);
    error = dir.error;
    if (dir.ok()) {
      for (;;) {
        const CallResult<const dirent*> entry = system.ReadDirectory(dir.value);
        if (entry.value == nullptr) break;  // the end, or a failure part-way
        const char* name = entry.value->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (!each(name)) break;
      }
      system.CloseDirectory(dir.value);
      return Listing::kListed;
    }
    system.Close(opened.value);
  }
  if (IsResourceExhaustion(error)) return CannotOpen(path, error);
  return Listing::kUnavailable;
}

}  // namespace sumbox
