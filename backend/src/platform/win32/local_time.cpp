#include <windows.h>

#include "platform/platform.h"

namespace bonko {

// The system's own local time follows a new time zone or summer time at once;
// the C runtime's localtime would keep the zone it read at start.
LocalMoment localMomentNow() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return LocalMoment{.weekday = local.wDayOfWeek, .minuteOfDay = local.wHour * 60 + local.wMinute};
}

}  // namespace bonko
