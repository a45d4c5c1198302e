// A trimmer's sink that digests what it is given.
#ifndef SUMBOX_DIGEST_DIGEST_SINK_H_
#define SUMBOX_DIGEST_DIGEST_SINK_H_

#include <optional>
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/digest.h"
#include "digest/trim_sink.h"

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

#endif  // SUMBOX_DIGEST_DIGEST_SINK_H_
