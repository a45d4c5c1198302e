#include "digest/stdin_digest.h"

#include <unistd.h>

#include <memory>

#include "core/digest.h"
#include "core/output.h"
#include "core/sys.h"
#include "digest/stream_trimmer.h"

namespace {

// Large reads keep the system-call count low; the pieces go to the digest
// straight from this buffer.
constexpr std::size_t kReadSize = std::size_t{128} * 1024;

}  // namespace

void DigestStandardInput(std::size_t position) {
  DigestSink digest(position);
  StreamTrimmer trimmer(digest);
  const std::unique_ptr<char[]> buffer(new char[kReadSize]);
  for (;;) {
    const ssize_t n = sys::Read(STDIN_FILENO, buffer.get(), kReadSize);
    // After a read error the digest would be of part of the input: print none.
    if (n < 0) return;
    if (n == 0) break;
    trimmer.Feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
  }
  trimmer.Finish();
  output::PrintUnit(HexEncode(digest.Sum()) + "\n");
}
