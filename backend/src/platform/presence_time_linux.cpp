#include <time.h>

#include "platform/presence_source.h"

namespace bonko {
namespace {

std::chrono::milliseconds read(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::nanoseconds(ts.tv_nsec));
}

}  // namespace

// CLOCK_MONOTONIC stops while the machine is suspended; CLOCK_BOOTTIME does not.
PresenceTime presenceTimeNow() {
  return PresenceTime{.sinceBoot = read(CLOCK_BOOTTIME), .awake = read(CLOCK_MONOTONIC)};
}

}  // namespace bonko
