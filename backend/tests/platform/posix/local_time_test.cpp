#include "platform/posix/local_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace bonko {
namespace {

// Puts TZ back as it was, so the tests after this one see the machine's zone.
class ZoneForTest {
 public:
  ZoneForTest() {
    if (const char* zone = getenv("TZ")) saved_ = zone;
  }
  ~ZoneForTest() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  void set(const char* zone) { setenv("TZ", zone, 1); }

 private:
  std::optional<std::string> saved_;
};

// Rules written out in TZ, so that no time-zone database is needed.
constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr char kNewYork[] = "EST5EDT,M3.2.0,M11.1.0";

// 2027-03-28, a Sunday: Berlin goes from 02:00 CET to 03:00 CEST at 01:00 UTC.
constexpr std::time_t kBerlinSpringUtc = 1806195600;
// 2027-10-31, a Sunday: back from 03:00 CEST to 02:00 CET at 01:00 UTC.
constexpr std::time_t kBerlinAutumnUtc = 1824944400;

struct MomentCase {
  const char* what;
  const char* zone;
  std::time_t when;
  LocalMoment expected;
};

TEST(LocalTime, TheWallClockFollowsSummerTimeAndEachNewZone) {
  ZoneForTest zone;
  const MomentCase cases[] = {
      {"a second before the spring change", kBerlin, kBerlinSpringUtc - 1, {0, 1 * 60 + 59}},
      {"the spring change skips an hour", kBerlin, kBerlinSpringUtc, {0, 3 * 60}},
      {"a minute before the autumn change", kBerlin, kBerlinAutumnUtc - 60, {0, 2 * 60 + 59}},
      {"the autumn change repeats an hour", kBerlin, kBerlinAutumnUtc, {0, 2 * 60}},
      // The same instant after the user moved to another zone: read again, not
      // the zone read first.
      {"New York, the evening before", kNewYork, kBerlinAutumnUtc, {6, 21 * 60}},
      {"back in Berlin", kBerlin, kBerlinAutumnUtc, {0, 2 * 60}},
      {"UTC", "UTC0", kBerlinAutumnUtc, {0, 1 * 60}},
  };
  for (const MomentCase& c : cases) {
    zone.set(c.zone);
    const LocalMoment moment = localMomentAt(c.when);
    EXPECT_EQ(moment.weekday, c.expected.weekday) << c.what;
    EXPECT_EQ(moment.minuteOfDay, c.expected.minuteOfDay) << c.what;
  }
}

// What the working hours make of the nights the clocks change: an evening
// range across midnight, and the spring night's hour that never happens.
TEST(LocalTime, WorkingHoursAcrossTheChangesOfSummerTime) {
  ZoneForTest zone;
  zone.set(kBerlin);
  WorkingHours nights{.fromMinute = 22 * 60, .toMinute = 2 * 60 + 30};
  nights.days[6] = true;  // Saturday night into Sunday
  EXPECT_TRUE(withinWorkingHours(nights, localMomentAt(kBerlinSpringUtc - 1)));  // 01:59 CET
  EXPECT_FALSE(withinWorkingHours(nights, localMomentAt(kBerlinSpringUtc)));     // 03:00 CEST
  // In autumn 02:00 to 02:30 comes twice, and is inside both times.
  EXPECT_TRUE(withinWorkingHours(nights, localMomentAt(kBerlinAutumnUtc - 3600)));   // 02:00 CEST
  EXPECT_TRUE(withinWorkingHours(nights, localMomentAt(kBerlinAutumnUtc)));          // 02:00 CET
  EXPECT_FALSE(withinWorkingHours(nights, localMomentAt(kBerlinAutumnUtc + 1800)));  // 02:30 CET
}

}  // namespace
}  // namespace bonko
