#include "system/directory_listing.h"

#include <fcntl.h>

namespace sumbox {
namespace {

// Reads the entries of `dir`: 0 at its end or when `each` asked to stop, else
// the error number of the read that failed.
int ReadEntries(System& system, DIR* dir, EachName each) {
  for (;;) {
    const CallResult<const dirent*> entry = system.ReadDirectory(dir);
    if (!entry.ok()) return entry.error();
    if (entry.value() == nullptr) return 0;
    const char* name = entry.value()->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    if (!each(name)) return 0;
  }
}

// A directory that could not be listed: passed over, or the run's ending.
Expected<Listing> Unavailable(FileStep step, const char* path, int error) {
  if (Status status = PassOverUnlessExhausted(step, path, error); !status.ok()) return status;
  return Listing::kUnavailable;
}

}  // namespace

Expected<Listing> ListDirectory(System& system, const char* path, EachName each) {
  const CallResult<int> opened = system.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = opened.error();
  if (opened.ok()) {
    const CallResult<DIR*> dir = system.OpenDirectory(opened.value());
    error = dir.error();
    if (dir.ok()) {
      const int read_error = ReadEntries(system, dir.value(), each);
      system.CloseDirectory(dir.value());
      if (read_error == 0) return Listing::kListed;
      return Unavailable(FileStep::kList, path, read_error);
    }
    system.Close(opened.value());
  }
  return Unavailable(FileStep::kOpen, path, error);
}

}  // namespace sumbox
