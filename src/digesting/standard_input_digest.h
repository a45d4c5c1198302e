// Digest of trimmed standard input.
#ifndef SUMBOX_DIGESTING_STANDARD_INPUT_DIGEST_H_
#define SUMBOX_DIGESTING_STANDARD_INPUT_DIGEST_H_

#include "commands/command_table.h"
#include "status/status.h"
#include "system/output.h"
#include "system/system.h"

namespace sumbox {

// Reads standard input to its end, trims white space at both ends (see
// StreamTrimmer) and prints the hex digest and "\n".  Streams in bounded
// memory.  A read error prints nothing, rather than the digest of part of
// the input.  Fails when the line could not be written or the digest failed.
Status PrintStandardInputDigest(System& system, Output& out, Algorithm algorithm);

}  // namespace sumbox

#endif  // SUMBOX_DIGESTING_STANDARD_INPUT_DIGEST_H_
