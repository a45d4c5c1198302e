// Digest of trimmed standard input.
#ifndef SUMBOX_DIGEST_STDIN_DIGEST_H_
#define SUMBOX_DIGEST_STDIN_DIGEST_H_

#include "base/output.h"
#include "base/system.h"
#include "core/command_table.h"

// Reads standard input to its end, trims white space at both ends (see
// TrimWhiteSpace) and prints the hex digest and "\n".  Streams in bounded
// memory.  A read error prints nothing, rather than the digest of part of
// the input.  False when the line could not be written.
bool PrintStandardInputDigest(sys::System& system, output::Output& out, Algorithm algorithm);

#endif  // SUMBOX_DIGEST_STDIN_DIGEST_H_
