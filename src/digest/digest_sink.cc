/*
 * SaveState copies the live digest into a lazily made snapshot; RollBack restores it.
 */
#include "digest/digest_sink.h"

void DigestSink::SaveState() {
  if (!saved_) saved_.emplace(live_.algorithm());
  saved_->CopyFrom(live_);
}

void DigestSink::RollBack() { live_.CopyFrom(*saved_); }
