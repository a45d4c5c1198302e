// The trimmer's sink for standard input: what the trimmer keeps goes into a
// digest, which can go back to a saved state when a long run of white space
// that went on turns out to be trailing.
#ifndef SUMBOX_DIGESTING_DIGEST_SINK_H_
#define SUMBOX_DIGESTING_DIGEST_SINK_H_

#include <optional>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "digesting/message_digest.h"
#include "status/status.h"
#include "trimming/stream_trimmer.h"

namespace sumbox {

// A trimmer's sink that digests what it is given.
class DigestSink : public TrimSink {
 public:
  explicit DigestSink(Algorithm algorithm) : live_(algorithm) {}

  void Append(std::string_view bytes) override { live_.Write(bytes); }
  void SaveState() override;
  void RollBack() override;

  // The digest bytes of the message, or why there are none.
  Expected<std::string> Finish() { return live_.Finish(); }

 private:
  Digest live_;
  std::optional<Digest> saved_;  // made on first use: most inputs never need it
};

}  // namespace sumbox

#endif  // SUMBOX_DIGESTING_DIGEST_SINK_H_
