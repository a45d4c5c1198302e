// Digest of trimmed standard input.
#ifndef SUMBOX_DIGEST_STDIN_DIGEST_H_
#define SUMBOX_DIGEST_STDIN_DIGEST_H_

#include <cstddef>

// Reads standard input to its end, trims white space at both ends (see
// TrimWhiteSpace) and prints the hex digest and "\n" with the algorithm of
// CommandNames[position].  Streams in bounded memory.  A read error prints
// nothing, rather than the digest of part of the input.
void DigestStandardInput(std::size_t position);

#endif  // SUMBOX_DIGEST_STDIN_DIGEST_H_
