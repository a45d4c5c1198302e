// Digest of one file.
#ifndef SUMBOX_DIGEST_FILE_HASH_H_
#define SUMBOX_DIGEST_FILE_HASH_H_

#include "base/output.h"
#include "base/system.h"
#include "core/digest.h"

// Digests the file at `path` and prints "<hex>  <path>\n".  Paths that cannot
// be opened or examined, directories, and files whose reading fails print
// nothing.  `digest` is reset here, so one state serves a whole run.  False
// when the run must stop: the line could not be written, or the file could
// not be opened for want of descriptors or memory (reported through `out`).
bool PrintFileDigest(sys::System& system, output::Output& out, Digest& digest, const char* path);

#endif  // SUMBOX_DIGEST_FILE_HASH_H_
