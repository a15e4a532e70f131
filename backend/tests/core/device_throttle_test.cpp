#include "core/device_throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace bonko {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// One qualifying device message: when it comes, with the switch as it then is.
struct Message {
  milliseconds at;
  bool sentinelOn = true;
};

struct ThrottleCase {
  std::string name;
  std::vector<Message> messages;
  std::vector<bool> plays;
};

class DeviceThrottleTable : public testing::TestWithParam<ThrottleCase> {};

TEST_P(DeviceThrottleTable, PlaysAtMostOncePerWholeSecond) {
  const ThrottleCase& c = GetParam();
  ASSERT_EQ(c.messages.size(), c.plays.size());
  nanoseconds now{0};
  DeviceThrottle throttle([&now] { return now; });
  for (std::size_t i = 0; i < c.messages.size(); ++i) {
    now = c.messages[i].at;
    EXPECT_EQ(throttle.admit(c.messages[i].sentinelOn), c.plays[i])
        << "message " << i << " at " << c.messages[i].at.count() << " ms";
  }
}

// The clock starts far from zero so that "no trigger yet" cannot be confused with
// a trigger at instant 0.
constexpr milliseconds tick(int ms) { return milliseconds{5'000'000 + ms}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceThrottleTable,
    testing::Values(
        ThrottleCase{"FirstMessagePlays", {{tick(0)}}, {true}},
        ThrottleCase{"BurstWithinOneSecond",
                     {{tick(0)}, {tick(400)}, {tick(900)}, {tick(1000)}},
                     {true, false, false, true}},
        ThrottleCase{
            "EveryHalfSecond",
            {{tick(0)}, {tick(500)}, {tick(1000)}, {tick(1500)}, {tick(2000)}, {tick(2500)}},
            {true, false, true, false, true, false}},
        ThrottleCase{"JustUnderOneSecond", {{tick(0)}, {tick(999)}}, {true, false}},
        ThrottleCase{"ExactlyOneSecond", {{tick(0)}, {tick(1000)}}, {true, true}},
        ThrottleCase{
            "RefusedMessagesDoNotMoveIt",
            {{tick(0)}, {tick(600)}, {tick(999)}, {tick(1000)}, {tick(1999)}, {tick(2000)}},
            {true, false, false, true, false, true}},
        ThrottleCase{"OffPlaysNothing", {{tick(0), false}, {tick(2000), false}}, {false, false}},
        ThrottleCase{"OffLeavesNoTraceSoOnPlaysAtOnce",
                     {{tick(0), false}, {tick(100)}, {tick(200)}},
                     {false, true, false}},
        ThrottleCase{"SwitchingOffDoesNotClearIt",
                     {{tick(0)}, {tick(300), false}, {tick(600)}, {tick(1000)}},
                     {true, false, false, true}},
        ThrottleCase{"OffForLongThenOn",
                     {{tick(0)}, {tick(500), false}, {tick(5000), false}, {tick(5100)}},
                     {true, false, false, true}},
        ThrottleCase{"ClockReadingEarlierCountsAsZero",
                     {{tick(2000)}, {tick(0)}, {tick(1500)}, {tick(3000)}},
                     {true, false, false, true}}),
    [](const testing::TestParamInfo<ThrottleCase>& info) { return info.param.name; });

TEST(DeviceThrottle, SwitchedOffDoesNotEvenReadTheClock) {
  int reads = 0;
  DeviceThrottle throttle([&reads] {
    ++reads;
    return nanoseconds{0};
  });
  EXPECT_FALSE(throttle.admit(false));
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(throttle.admit(true));
  EXPECT_EQ(reads, 1);
}

TEST(DeviceThrottle, SteadyClockNeverGoesBack) {
  const MonotonicClock clock = steadyClock();
  const nanoseconds first = clock();
  EXPECT_LE(first, clock());
}

}  // namespace
}  // namespace bonko
