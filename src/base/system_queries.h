// Questions to the operating system that take more than one call.
#ifndef SUMBOX_BASE_SYSTEM_QUERIES_H_
#define SUMBOX_BASE_SYSTEM_QUERIES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/system.h"

namespace sys {

// Blocks until `fd` can take a write (for a descriptor left non-blocking by
// whoever opened it).  False when it cannot be waited for.
bool WaitUntilWritable(System& system, int fd);
// Blocks until `fd` has data or its end to read, likewise.  False when it
// cannot be waited for or reports an error instead.
bool WaitUntilReadable(System& system, int fd);

// The current directory as the system reports it, however long; nothing
// when it cannot tell.
std::optional<std::string> CurrentDirectory(System& system);

// The running executable's path as the system records it, asked once with no
// fallback.  Empty when the system cannot tell.  On Linux the " (deleted)"
// that marks an executable removed or replaced since it started is dropped,
// unless an entry named with it exists.
std::string ExecutablePath(System& system);

// Appends the names of the entries of the directory at `path`, except "." and
// "..", to `names`.  Returns false when the directory cannot be opened; a
// listing that fails part-way keeps the names read so far and returns true.
bool ListDirectory(System& system, const std::string& path, std::vector<std::string>* names);

}  // namespace sys

#endif  // SUMBOX_BASE_SYSTEM_QUERIES_H_
