#include "platform/platform.h"

#include <gtest/gtest.h>

#include "core/presence.h"

namespace bonko {
namespace {

TEST(SessionPresenceSource, AnUnattendedTestSessionShowsNobodyPresent) {
  auto source = makePresenceSource();
  ASSERT_NE(source, nullptr);
  const PresenceSwitches everything{};
  const PresenceSwitches lockAndSleepOnly{.quietDuringCalls = false,
                                          .quietDuringPresentations = false};
  for (const PresenceSwitches& wanted : {everything, lockAndSleepOnly, everything}) {
    const PresenceSignals presence = source->current(wanted);
    EXPECT_FALSE(presence.idleInhibited);
    EXPECT_FALSE(presence.fullscreenFocused);
    EXPECT_FALSE(presence.otherAppRecording);
    EXPECT_FALSE(presence.screenLocked);
    EXPECT_EQ(presence.wakeCount, 0U);
  }
}

TEST(PresenceTime, TheAwakeClockNeverRunsAheadOfTheBootClock) {
  const PresenceTime first = presenceTimeNow();
  const PresenceTime second = presenceTimeNow();
  EXPECT_GE(second.sinceBoot, first.sinceBoot);
  EXPECT_GE(second.awake, first.awake);
  // Both start at boot; the awake one leaves out sleep. The tick count's own
  // granularity (up to ~16 ms) is allowed for.
  EXPECT_LE(second.awake, second.sinceBoot + std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace bonko
