/*
 * SaveState snapshots the live digest; RollBack restores that snapshot and needs a SaveState
 * first.
 */
#include "digesting/digest_sink.h"

namespace sumbox {

void DigestSink::SaveState() {
  if (!saved_) saved_.emplace(live_.algorithm());
  saved_->CopyFrom(live_);
}

void DigestSink::RollBack() { live_.CopyFrom(*saved_); }

}  // namespace sumbox
