// Where a StreamTrimmer puts the bytes it keeps.
#ifndef SUMBOX_DIGESTING_TRIM_SINK_H_
#define SUMBOX_DIGESTING_TRIM_SINK_H_

#include <string_view>

namespace sumbox {

class TrimSink {
 public:
  virtual ~TrimSink() = default;
  virtual void Append(std::string_view bytes) = 0;
  // Remembers the message as it is now, replacing what was remembered before.
  virtual void SaveState() = 0;
  // Returns the message to what SaveState() remembered.
  virtual void RollBack() = 0;
};

}  // namespace sumbox

#endif  // SUMBOX_DIGESTING_TRIM_SINK_H_
