#include "core/working_hours.h"

#include <gtest/gtest.h>

#include <vector>

namespace bonko {
namespace {

constexpr int kSunday = 0;
constexpr int kMonday = 1;
constexpr int kFriday = 5;
constexpr int kSaturday = 6;

constexpr int at(int hour, int minute = 0) { return hour * 60 + minute; }

WorkingHours hours(std::vector<int> days, int from, int to) {
  WorkingHours made{.fromMinute = from, .toMinute = to};
  for (int day : days) made.days[static_cast<std::size_t>(day)] = true;
  return made;
}

const WorkingHours kOfficeWeek = hours({1, 2, 3, 4, 5}, at(9), at(17));
const WorkingHours kNightShifts = hours({kFriday, kSunday}, at(22), at(6));
const WorkingHours kRoundTheClock = hours({kMonday}, at(9), at(9));

struct HoursCase {
  const char* what;
  WorkingHours hours;
  LocalMoment now;
  bool within;
};

class WorkingHoursTable : public testing::TestWithParam<HoursCase> {};

TEST_P(WorkingHoursTable, SaysWhetherNowIsInside) {
  const HoursCase& c = GetParam();
  EXPECT_EQ(withinWorkingHours(c.hours, c.now), c.within) << c.what;
  EXPECT_EQ(outsideWorkingHours(c.hours, c.now), !c.within) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkingHoursTable,
    testing::Values(
        HoursCase{"the first minute is inside", kOfficeWeek, {kMonday, at(9)}, true},
        HoursCase{"the minute before is not", kOfficeWeek, {kMonday, at(8, 59)}, false},
        HoursCase{"the last minute is inside", kOfficeWeek, {kFriday, at(16, 59)}, true},
        HoursCase{"the end is outside", kOfficeWeek, {kFriday, at(17)}, false},
        HoursCase{"a Saturday of a working week", kOfficeWeek, {kSaturday, at(11)}, false},
        HoursCase{"a week's end: Sunday night", kOfficeWeek, {kSunday, at(23, 59)}, false},
        HoursCase{"a week's end: Monday's first minute", kOfficeWeek, {kMonday, at(0)}, false},
        // Past midnight: the morning belongs to the evening before.
        HoursCase{"Friday night", kNightShifts, {kFriday, at(22)}, true},
        HoursCase{"Friday before midnight", kNightShifts, {kFriday, at(23, 59)}, true},
        HoursCase{"Saturday after midnight", kNightShifts, {kSaturday, at(0)}, true},
        HoursCase{
            "Saturday's last minute of the shift", kNightShifts, {kSaturday, at(5, 59)}, true},
        HoursCase{"Saturday at the shift's end", kNightShifts, {kSaturday, at(6)}, false},
        HoursCase{"Friday morning: Thursday had no shift", kNightShifts, {kFriday, at(3)}, false},
        HoursCase{"Saturday evening: no shift that day", kNightShifts, {kSaturday, at(22)}, false},
        HoursCase{"Sunday night into the new week", kNightShifts, {kSunday, at(23)}, true},
        HoursCase{"Monday morning from Sunday's shift", kNightShifts, {kMonday, at(2)}, true},
        // From equal to to: a whole day from the start.
        HoursCase{"a whole day: its start", kRoundTheClock, {kMonday, at(9)}, true},
        HoursCase{"a whole day: the next morning", kRoundTheClock, {2, at(8, 59)}, true},
        HoursCase{"a whole day: over", kRoundTheClock, {2, at(9)}, false},
        HoursCase{"a whole day: before it", kRoundTheClock, {kMonday, at(8, 59)}, false},
        HoursCase{"no day ticked", hours({}, at(9), at(17)), {kMonday, at(10)}, false}));

TEST(WorkingHours, WithoutHoursNothingIsOutside) {
  EXPECT_FALSE(outsideWorkingHours(std::nullopt, LocalMoment{kSaturday, at(3)}));
}

// Only the wall clock at each question counts: nothing is carried from one
// question to the next, so a clock set back, a summer-time change or a new
// time zone is taken as it comes. Each row is one poll.
TEST(WorkingHours, AClockSetBackOrForwardIsTakenAsItComes) {
  struct Poll {
    LocalMoment now;
    bool within;
  };
  const Poll polls[] = {
      {{kMonday, at(9, 30)}, true},   {{kMonday, at(8, 50)}, false},  // set back before the start
      {{kMonday, at(9)}, true},                                       // and the hours begin again
      {{kMonday, at(18)}, false},                                     // set forward past the end
      {{kMonday, at(16, 59)}, true},                                  // a new zone an hour west
      {{kSunday, at(16, 59)}, false},                                 // a date set a day back
  };
  for (const Poll& poll : polls) {
    EXPECT_EQ(withinWorkingHours(kOfficeWeek, poll.now), poll.within)
        << poll.now.weekday << " " << poll.now.minuteOfDay;
  }
}

TEST(WorkingHours, TheStartAsTheDashboardSaysIt) {
  EXPECT_EQ(workingHoursStartText(kOfficeWeek), "09:00");
  EXPECT_EQ(workingHoursStartText(hours({kMonday}, at(0), at(1))), "00:00");
  EXPECT_EQ(workingHoursStartText(hours({kSunday}, at(23, 5), at(1))), "23:05");
  // With no day ticked they never begin: no moment is promised.
  EXPECT_EQ(workingHoursStartText(hours({}, at(9), at(17))), "");
}

}  // namespace
}  // namespace bonko
