/*
 * Feeds the idle clock time points made by hand, so no test sleeps.
 */
#include "platform/linux/wayland/idle_notification_clock.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

using std::chrono::milliseconds;
using Clock = IdleNotificationClock::Clock;

TEST(IdleNotificationClock, CountsFromTheLastInputWhichWasOneTimeoutBeforeIdle) {
  const Clock::time_point start{};
  IdleNotificationClock clock(milliseconds(1000));
  EXPECT_EQ(clock.idleMilliseconds(start + milliseconds(5000)), 0U) << "no idle yet: present";

  clock.idled(start + milliseconds(6000));
  // Idle at 6000 with a timeout of 1000 puts the last input at 5000, hence 1000 here and 9500 -
  // 5000 = 4500 below.
  EXPECT_EQ(clock.idleMilliseconds(start + milliseconds(6000)), 1000U);
  EXPECT_EQ(clock.idleMilliseconds(start + milliseconds(9500)), 4500U);

  // A repeated idle keeps the first moment.
  clock.idled(start + milliseconds(9000));
  EXPECT_EQ(clock.idleMilliseconds(start + milliseconds(10000)), 5000U);

  clock.resumed();
  EXPECT_EQ(clock.idleMilliseconds(start + milliseconds(10000)), 0U);
  EXPECT_EQ(clock.idleMilliseconds(start + milliseconds(60000)), 0U);

  clock.idled(start + milliseconds(61000));
  // The resume dropped the earlier moment, so this counts from 61000 - 1000 = 60000.
  EXPECT_EQ(clock.idleMilliseconds(start + milliseconds(62000)), 2000U);
}

TEST(IdleNotificationClock, NeverCountsBelowZero) {
  const Clock::time_point start{};
  IdleNotificationClock clock(milliseconds(1000));
  clock.idled(start + milliseconds(5000));
  // The last input is taken as 4000, so a query at 3000 would give -1000; the answer stops at 0.
  EXPECT_EQ(clock.idleMilliseconds(start + milliseconds(3000)), 0U);
}

}  // namespace
}  // namespace bonko
