#include "platform/linux/pulse/call_streams.h"

namespace bonko {

bool countsAsCall(const RecordStreamFacts& stream, std::int64_t ownProcessId) {
  if (stream.corked || stream.levelMeter) return false;
  if (stream.fromMonitor.value_or(true)) return false;
  return stream.processId != ownProcessId;
}

}  // namespace bonko
