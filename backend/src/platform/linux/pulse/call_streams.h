#pragma once

#include <cstdint>
#include <optional>

namespace bonko {

// What the sound server says about one record stream (a "source output"), as far
// as telling a call from anything else goes.
struct RecordStreamFacts {
  // The process that opened it, as its client announced: another program, or this
  // one (slap detection records from the microphone too). Unknown when neither the
  // stream nor its client says.
  std::optional<std::int64_t> processId;
  // Of the source it records from: a sink's monitor carries what is being played
  // (a screen recorder, a visualiser), not anyone's voice. Unknown until the
  // server has described the source.
  std::optional<bool> fromMonitor;
  // Paused by its program: a muted call client, a recorder on hold.
  bool corked = false;
  // Only measures levels (a volume meter in the sound settings): the server
  // resamples such a stream with the "peaks" method and nobody hears it.
  bool levelMeter = false;
};

// Whether the stream means someone is talking into a microphone for another
// program: recording, uncorked, from a real source, not by this process and not
// as a level meter. A stream whose source is not known yet does not count; the
// server's answer about the source follows within moments.
bool countsAsCall(const RecordStreamFacts& stream, std::int64_t ownProcessId);

}  // namespace bonko
