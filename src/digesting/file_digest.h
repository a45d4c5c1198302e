// Digest of one file.
#ifndef SUMBOX_DIGESTING_FILE_DIGEST_H_
#define SUMBOX_DIGESTING_FILE_DIGEST_H_

#include <cstddef>

#include "digesting/message_digest.h"
#include "paths/path_list.h"
#include "status/status.h"
#include "system/output.h"
#include "system/system.h"

namespace sumbox {

// How many bytes each read of a file asks for.
inline constexpr std::size_t kFileReadSize = 8192;

// Digests the file at `path` and prints "<hex>  <path>\n".  Paths that cannot
// be opened or examined, directories, and files whose reading fails print
// nothing.  `digest` is reset here, so one state serves a whole run.  Fails
// when the run must stop: the line could not be written, the file could not
// be opened, examined or read for want of descriptors or memory, or the
// digest failed.
Status PrintFileDigest(System& system, Output& out, Digest& digest, const char* path);

// PrintFileDigest for each of `paths` in turn, with one digest state for all;
// stops at the first failure.
Status PrintFileDigests(System& system, Output& out, Algorithm algorithm, const PathList& paths);

}  // namespace sumbox

#endif  // SUMBOX_DIGESTING_FILE_DIGEST_H_
