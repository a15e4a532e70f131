#include "platform/posix/local_time.h"

#include <time.h>

#include "platform/platform.h"

namespace bonko {

LocalMoment localMomentAt(std::time_t when) {
  // localtime_r keeps the zone it read first; tzset reads it again when TZ has
  // changed, or without TZ when /etc/localtime is no longer the file it read (a
  // new zone set from the desktop's settings).
  tzset();
  struct tm local {};
  if (!localtime_r(&when, &local)) return LocalMoment{};
  return LocalMoment{.weekday = local.tm_wday, .minuteOfDay = local.tm_hour * 60 + local.tm_min};
}

LocalMoment localMomentNow() { return localMomentAt(std::time(nullptr)); }

}  // namespace bonko
