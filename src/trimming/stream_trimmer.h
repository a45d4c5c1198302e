// Trimming white space at both ends of a stream that arrives in pieces, in
// bounded memory.
#ifndef SUMBOX_TRIMMING_STREAM_TRIMMER_H_
#define SUMBOX_TRIMMING_STREAM_TRIMMER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sumbox {

// Where a StreamTrimmer puts the bytes it keeps.
class TrimSink {
 public:
  virtual ~TrimSink() = default;
  virtual void Append(std::string_view bytes) = 0;
  // Remembers the message as it is now, replacing what was remembered before.
  virtual void SaveState() = 0;
  // Returns the message to what SaveState() remembered.
  virtual void RollBack() = 0;
};

// Passes on to a sink everything fed without its longest prefix and longest
// suffix made only of well-formed UTF-8 encodings of white space (kWhiteSpace),
// with the input given in pieces of any size.  Leading white space is dropped as it comes.
// A run of white space is held back until a character that is not white space
// shows whether it was trailing, and so are up to two bytes at a piece's end
// that may begin an encoding of white space.  A run longer than `hold_limit`
// is passed on as it comes after the sink has saved its state, which the end
// of input rolls back to; so memory stays bounded however long the run.
class StreamTrimmer {
 public:
  static constexpr std::size_t kDefaultHoldLimit = std::size_t{64} * 1024;

  explicit StreamTrimmer(TrimSink& sink, std::size_t hold_limit = kDefaultHoldLimit)
      : sink_(sink), hold_limit_(hold_limit) {}

  void Feed(std::string_view piece);
  // The input has ended: drops the trailing white space.  Call once.
  void Finish();

 private:
  // Handles `data`, which no encoding of white space crosses at either end.
  void Scan(std::string_view data);
  // `run` (white space only) follows what was handed on or held so far.
  void Hold(std::string_view run);
  // A character that is not white space has come: the held run stays.
  void KeepHeld();

  TrimSink& sink_;
  const std::size_t hold_limit_;
  bool leading_ = true;      // nothing but white space seen so far
  std::string held_;         // white space awaiting a verdict, at most hold_limit_ bytes
  bool overflowed_ = false;  // the run went to the sink, after SaveState()
  std::string tail_;         // the last bytes fed, when they may begin white space
};

}  // namespace sumbox

#endif  // SUMBOX_TRIMMING_STREAM_TRIMMER_H_
