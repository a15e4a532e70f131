#pragma once

#include <array>
#include <optional>
#include <string>

namespace bonko {

// A moment on the local wall clock, as the platform reads it now (in the time
// zone in force at that moment).
struct LocalMoment {
  int weekday = 0;      // 0 is Sunday, as in struct tm and SYSTEMTIME
  int minuteOfDay = 0;  // 0 to 1439
};

inline constexpr int kMinutesPerDay = 24 * 60;

// The hours in which Bonko may nag: on the days ticked, from `fromMinute` to
// `toMinute` of the local day. A `toMinute` at or before `fromMinute` runs on
// past midnight into the next day, and belongs to the day it started on: Friday
// 22:00 to 06:00 is Friday night into Saturday morning.
struct WorkingHours {
  std::array<bool, 7> days{};  // indexed by `LocalMoment::weekday`
  int fromMinute = 9 * 60;
  int toMinute = 17 * 60;

  bool operator==(const WorkingHours&) const = default;
};

// Whether `now` lies inside the hours. Only the wall clock counts, so a clock set
// back or forward, a change of summer time or of time zone, or a night asleep
// are all seen at the next question without anything remembered in between.
bool withinWorkingHours(const WorkingHours& hours, LocalMoment now);

// "09:00": the moment the hours begin, as the dashboard says when they return;
// empty where no day is ticked, as they then never return.
std::string workingHoursStartText(const WorkingHours& hours);

// Whether hours that are set keep Bonko quiet at `now`; without hours (nullopt),
// never.
bool outsideWorkingHours(const std::optional<WorkingHours>& hours, LocalMoment now);

}  // namespace bonko
