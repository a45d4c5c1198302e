// Questions to the operating system that take more than one call.
#ifndef SUMBOX_BASE_SYSTEM_QUERIES_H_
#define SUMBOX_BASE_SYSTEM_QUERIES_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// Hands `each` the name of every entry of the directory at `path` but "."
// and "..", until it returns false.  Returns 0, or the error number of an
// open that failed.  A listing that fails part-way ends there, as if the
// directory held no more entries.
int ListDirectory(System& system, const char* path,
                  const std::function<bool(std::string_view name)>& each);

// Whether an open failed for want of descriptors or memory rather than
// because of the file: the run cannot go on as it should.
bool IsResourceExhaustion(int error);

}  // namespace sys

#endif  // SUMBOX_BASE_SYSTEM_QUERIES_H_
