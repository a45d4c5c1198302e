// Reading the entry names of a directory.
#ifndef SUMBOX_SYSTEM_DIRECTORY_LISTING_H_
#define SUMBOX_SYSTEM_DIRECTORY_LISTING_H_

#include <functional>
#include <string_view>

#include "status/status.h"
#include "system/system.h"

namespace sumbox {

// What listing a directory gave.
enum class Listing {
  kListed,       // every entry was handed on, or as many as were wanted
  kUnavailable,  // the directory cannot be listed: it contributes nothing
};

// Hands `each` the name of every entry of the directory at `path` but "."
// and "..", until it returns false.  Fails, so that the run stops, when
// descriptors or memory run out while the directory is opened or read.  A
// listing that fails part-way for another reason is kUnavailable, like a
// directory that cannot be opened: the caller must drop the names it was
// handed, which are only part of the directory.
Expected<Listing> ListDirectory(System& system, const char* path,
                                const std::function<bool(std::string_view name)>& each);

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_DIRECTORY_LISTING_H_
