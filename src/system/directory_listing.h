// Reading the entry names of a directory.
#ifndef SUMBOX_SYSTEM_DIRECTORY_LISTING_H_
#define SUMBOX_SYSTEM_DIRECTORY_LISTING_H_

#include <string_view>
#include <type_traits>

#include "status/status.h"
#include "system/system.h"

namespace sumbox {

// What listing a directory gave.
enum class Listing {
  kListed,       // every entry was handed on, or as many as were wanted
  kUnavailable,  // the directory cannot be listed: it contributes nothing
};

// What is handed each name: a reference to a callable that outlives the
// listing, which, unlike a std::function holding a copy, never allocates.
class EachName {
 public:
  template <typename Callable,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, EachName>>>
  // NOLINTNEXTLINE(google-explicit-constructor): taken from a lambda where called
  EachName(Callable&& callable)
      : callable_(static_cast<const void*>(&callable)),
        call_([](const void* c, std::string_view name) {
          return (*static_cast<const std::remove_reference_t<Callable>*>(c))(name);
        }) {}
  bool operator()(std::string_view name) const { return call_(callable_, name); }

 private:
  const void* callable_;
  bool (*call_)(const void*, std::string_view);
};

// Hands `each` the name of every entry of the directory at `path` but "."
// and "..", until it returns false.  Fails, so that the run stops, when
// descriptors or memory run out while the directory is opened or read.  A
// listing that fails part-way for another reason is kUnavailable, like a
// directory that cannot be opened: the caller must drop the names it was
// handed, which are only part of the directory.
Expected<Listing> ListDirectory(System& system, const char* path, EachName each);

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_DIRECTORY_LISTING_H_
