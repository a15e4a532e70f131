#include "platform/win32/presentation_presence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace bonko {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct ManualClock {
  QuestionPace::Clock::time_point now{};
  QuestionPace::Now reader() {
    return [this] { return now; };
  }
};

struct StateCase {
  std::string name;
  std::optional<QUERY_USER_NOTIFICATION_STATE> notification;
  std::optional<EXECUTION_STATE> execution;
  bool idleInhibited;
  bool fullscreenFocused;
};

class PresentingStates : public testing::TestWithParam<StateCase> {};

TEST_P(PresentingStates, CountOnlyPresentationsFullScreenProgramsAndAHeldDisplay) {
  const StateCase& c = GetParam();
  Win32PresentationPresence source({.notificationState = [&c] { return c.notification; },
                                    .executionState = [&c] { return c.execution; }});
  const PresenceSignals presence = source.current(PresenceSwitches{});
  EXPECT_EQ(presence.idleInhibited, c.idleInhibited);
  EXPECT_EQ(presence.fullscreenFocused, c.fullscreenFocused);
  EXPECT_FALSE(presence.otherAppRecording);
  EXPECT_FALSE(presence.screenLocked);
  EXPECT_EQ(presence.wakeCount, 0U);
}

constexpr EXECUTION_STATE kNothingHeld = ES_CONTINUOUS;

INSTANTIATE_TEST_SUITE_P(
    Cases, PresentingStates,
    testing::Values(
        StateCase{"Desktop", QUNS_ACCEPTS_NOTIFICATIONS, kNothingHeld, false, false},
        StateCase{"PresentationSettings", QUNS_PRESENTATION_MODE, kNothingHeld, true, false},
        StateCase{"FullScreenWindow", QUNS_BUSY, kNothingHeld, false, true},
        StateCase{"FullScreenDirect3D", QUNS_RUNNING_D3D_FULL_SCREEN, kNothingHeld, false, true},
        StateCase{"FullScreenStoreApp", QUNS_APP, kNothingHeld, false, true},
        StateCase{"QuietTimeAfterFirstLogOn", QUNS_QUIET_TIME, kNothingHeld, false, false},
        StateCase{"ScreenSaverOrLocked", QUNS_NOT_PRESENT, kNothingHeld, false, false},
        StateCase{"UnknownState", static_cast<QUERY_USER_NOTIFICATION_STATE>(42), kNothingHeld,
                  false, false},
        StateCase{"ShellDoesNotAnswer", std::nullopt, kNothingHeld, false, false},
        StateCase{"PlayerHoldsTheDisplay", QUNS_ACCEPTS_NOTIFICATIONS,
                  ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED, true, false},
        StateCase{"DisplayHeldOnceWithoutContinuous", QUNS_ACCEPTS_NOTIFICATIONS,
                  ES_DISPLAY_REQUIRED, true, false},
        StateCase{"OnlyTheSystemHeld", QUNS_ACCEPTS_NOTIFICATIONS,
                  ES_CONTINUOUS | ES_SYSTEM_REQUIRED, false, false},
        StateCase{"AwayModeOnly", QUNS_ACCEPTS_NOTIFICATIONS, ES_CONTINUOUS | ES_AWAYMODE_REQUIRED,
                  false, false},
        StateCase{"PowerStateUnanswered", QUNS_ACCEPTS_NOTIFICATIONS, std::nullopt, false, false},
        StateCase{"FullScreenVideoHoldingTheDisplay", QUNS_BUSY,
                  ES_CONTINUOUS | ES_DISPLAY_REQUIRED, true, true}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST(Win32PresentationPresence, AsksAtMostOnceASecondAndNotAtAllWhileSwitchedOff) {
  ManualClock clock;
  int asked = 0;
  QUERY_USER_NOTIFICATION_STATE state = QUNS_BUSY;
  Win32PresentationPresence source({.notificationState =
                                        [&] {
                                          ++asked;
                                          return std::optional(state);
                                        },
                                    .executionState = [] { return std::optional(kNothingHeld); }},
                                   clock.reader());
  const PresenceSwitches on{};
  const PresenceSwitches off{.quietDuringCalls = true, .quietDuringPresentations = false};

  EXPECT_TRUE(source.current(on).fullscreenFocused);
  EXPECT_EQ(asked, 1);

  // Within the second: the last answer, though the screen changed meanwhile.
  state = QUNS_ACCEPTS_NOTIFICATIONS;
  clock.now += 999ms;
  EXPECT_TRUE(source.current(on).fullscreenFocused);
  EXPECT_EQ(asked, 1);

  clock.now += 1ms;
  EXPECT_FALSE(source.current(on).fullscreenFocused);
  EXPECT_EQ(asked, 2);

  // Switched off: nothing asked, nothing reported.
  state = QUNS_PRESENTATION_MODE;
  clock.now += 5s;
  EXPECT_FALSE(source.current(off).idleInhibited);
  EXPECT_FALSE(source.current(off).idleInhibited);
  EXPECT_EQ(asked, 2);

  // Back on: answered fresh at once, not from before the switch.
  clock.now += 1ms;
  EXPECT_TRUE(source.current(on).idleInhibited);
  EXPECT_EQ(asked, 3);
}

TEST(Win32PresentationPresence, TheSystemsQuestionsAnswerUnderThisSession) {
  const PresentingQueries system = systemPresentingQueries();
  const auto notification = system.notificationState();
  const auto execution = system.executionState();
  // An unattended test session shows the desktop (or cannot say), with nothing
  // holding the display.
  if (notification) {
    EXPECT_FALSE(presenceFromNotificationState(*notification).idleInhibited);
    EXPECT_FALSE(presenceFromNotificationState(*notification).fullscreenFocused);
  }
  if (execution) {
    EXPECT_FALSE(displayHeldOn(*execution));
  }
  std::printf("notification state %s, execution state %s\n",
              notification ? std::to_string(*notification).c_str() : "none",
              execution ? std::to_string(*execution).c_str() : "none");

  Win32PresentationPresence source(system);
  const PresenceSignals presence = source.current(PresenceSwitches{});
  EXPECT_FALSE(presence.idleInhibited);
  EXPECT_FALSE(presence.fullscreenFocused);
}

}  // namespace
}  // namespace bonko
