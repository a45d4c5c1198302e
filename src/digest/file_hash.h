// Digest of one file.
#ifndef SUMBOX_DIGEST_FILE_HASH_H_
#define SUMBOX_DIGEST_FILE_HASH_H_

#include <string>

#include "core/digest.h"

// Digests the file at `path` and prints "<hex>  <path>\n".  Paths that cannot
// be opened or examined, directories, and files whose reading fails print
// nothing.  `digest` is reset here, so one state serves a whole run.
void FileHash(Digest& digest, const std::string& path);

#endif  // SUMBOX_DIGEST_FILE_HASH_H_
