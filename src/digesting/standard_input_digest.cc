#include "digesting/standard_input_digest.h"

#include <unistd.h>

#include <string>

#include "digesting/digest_sink.h"
#include "digesting/message_digest.h"
#include "text/hex.h"
#include "trimming/stream_trimmer.h"

namespace sumbox {
namespace {

// Large reads keep the system-call count low; the pieces go to the digest
// straight from the buffer.
constexpr std::size_t kReadSize = std::size_t{128} * 1024;

// In static storage: allocated, a buffer this large would get a mapping of its
// own, two more system calls for a run on a three-byte input.  The program
// has one thread and reads standard input once.
char g_buffer[kReadSize];

}  // namespace

Status PrintStandardInputDigest(System& system, Output& out, Algorithm algorithm) {
  DigestSink digest(algorithm);
  StreamTrimmer trimmer(digest);
  for (;;) {
    const CallResult<std::size_t> read = system.Read(STDIN_FILENO, g_buffer, kReadSize);
    // After a read error the digest would be of part of the input: print none.
    if (!read.ok()) return {};
    if (read.value() == 0) break;
    trimmer.Feed(std::string_view(g_buffer, read.value()));
  }
  trimmer.Finish();
  Expected<std::string> bytes = digest.Finish();
  if (!bytes.ok()) return bytes.TakeStatus();
  return out.PrintUnit(HexEncode(*bytes) + "\n");
}

}  // namespace sumbox
