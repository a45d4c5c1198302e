#include "digest/stdin_digest.h"

#include <unistd.h>

#include <cerrno>

#include "base/system_queries.h"
#include "core/digest.h"
#include "digest/digest_sink.h"
#include "digest/stream_trimmer.h"

namespace {

// Large reads keep the system-call count low; the pieces go to the digest
// straight from the buffer.
constexpr std::size_t kReadSize = std::size_t{128} * 1024;

// In static storage: allocated, a buffer this large would get a mapping of its
// own, two more system calls for a run on a three-byte input.  The program
// has one thread and reads standard input once.
char g_buffer[kReadSize];

}  // namespace

bool PrintStandardInputDigest(sys::System& system, output::Output& out, Algorithm algorithm) {
  DigestSink digest(algorithm);
  StreamTrimmer trimmer(digest);
  for (;;) {
    const ssize_t n = system.Read(STDIN_FILENO, g_buffer, kReadSize);
    // A caller may hand over a non-blocking descriptor: no data yet is not
    // the end of the input.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        sys::WaitUntilReadable(system, STDIN_FILENO))
      continue;
    // After a read error the digest would be of part of the input: print none.
    if (n < 0) return true;
    if (n == 0) break;
    trimmer.Feed(std::string_view(g_buffer, static_cast<std::size_t>(n)));
  }
  trimmer.Finish();
  return out.PrintUnit(HexEncode(digest.Sum()) + "\n");
}
