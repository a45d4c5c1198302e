// Digest of trimmed standard input.
#ifndef SUMBOX_DIGEST_STDIN_DIGEST_H_
#define SUMBOX_DIGEST_STDIN_DIGEST_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/output.h"
#include "base/system.h"
#include "core/command_table.h"
#include "core/digest.h"
#include "digest/stream_trimmer.h"

// A trimmer's sink that digests what it is given.
class DigestSink : public TrimSink {
 public:
  explicit DigestSink(Algorithm algorithm) : live_(algorithm) {}

  void Append(std::string_view bytes) override { live_.Write(bytes); }
  void SaveState() override;
  void RollBack() override;

  // The digest bytes of the message.
  std::string Sum() { return live_.Sum(); }

 private:
  Digest live_;
  std::optional<Digest> saved_;  // made on first use: most inputs never need it
};

// Reads standard input to its end, trims white space at both ends (see
// TrimWhiteSpace) and prints the hex digest and "\n".  Streams in bounded
// memory.  A read error prints nothing, rather than the digest of part of
// the input.  False when the line could not be written.
bool PrintStandardInputDigest(sys::System& system, output::Output& out, Algorithm algorithm);

#endif  // SUMBOX_DIGEST_STDIN_DIGEST_H_
