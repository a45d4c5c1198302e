// A trimmer's sink that digests what it is given.
#ifndef SUMBOX_DIGESTING_DIGEST_SINK_H_
#define SUMBOX_DIGESTING_DIGEST_SINK_H_

#include <optional>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "commands/message_digest.h"
#include "digesting/stream_trimmer.h"

namespace sumbox {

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
