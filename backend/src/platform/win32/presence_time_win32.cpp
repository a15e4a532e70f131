#include <windows.h>

#include "platform/presence_source.h"

namespace bonko {

// GetTickCount64 counts on through sleep and hibernation; the unbiased interrupt
// time (100 ns units) leaves them out.
PresenceTime presenceTimeNow() {
  ULONGLONG unbiased = 0;
  QueryUnbiasedInterruptTime(&unbiased);
  return PresenceTime{.sinceBoot = std::chrono::milliseconds(GetTickCount64()),
                      .awake = std::chrono::milliseconds(unbiased / 10'000)};
}

}  // namespace bonko
