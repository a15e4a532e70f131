/*
 * Answers from the given moment and hours alone, keeping nothing between calls, and words the
 * starting time.
 */
#include "core/working_hours.h"

#include <algorithm>
#include <functional>

namespace bonko {

bool withinWorkingHours(const WorkingHours& hours, LocalMoment now) {
  const auto ticked = [&](int weekday) {
    // Yesterday of Sunday is -1, which wraps to 6, Saturday, so the index stays inside the array.
    return hours.days[static_cast<std::size_t>(((weekday % 7) + 7) % 7)];
  };
  const int minute = now.minuteOfDay;
  // Equal ends fall through to the overnight case: 09:00 to 09:00 covers 24 hours from each ticked
  // day's 09:00.
  if (hours.fromMinute < hours.toMinute) {
    // The end is exclusive: with 540 to 1020, 1019 is inside and 1020 is not.
    return ticked(now.weekday) && minute >= hours.fromMinute && minute < hours.toMinute;
  }
  // Past midnight: the evening part is today's, the morning part yesterday's.
  return (ticked(now.weekday) && minute >= hours.fromMinute) ||
         (ticked(now.weekday - 1) && minute < hours.toMinute);
}

bool outsideWorkingHours(const std::optional<WorkingHours>& hours, LocalMoment now) {
  return hours && !withinWorkingHours(*hours, now);
}

std::string workingHoursStartText(const WorkingHours& hours) {
  if (std::ranges::none_of(hours.days, std::identity{})) return {};
  const int minute = ((hours.fromMinute % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
  const std::string hh = std::to_string(minute / 60);
  const std::string mm = std::to_string(minute % 60);
  return (hh.size() < 2 ? "0" + hh : hh) + ":" + (mm.size() < 2 ? "0" + mm : mm);
}

}  // namespace bonko
