/*
 * Checks how two separate readings, the shell's notification state and the quiet hours profile,
 * become one on or off answer. The table feeds pairs of readings straight to the deciding
 * function, the next test drives the source with a hand-moved clock and counted queries, and the
 * last one asks the running system.
 */
#include "platform/win32/do_not_disturb.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace bonko {
namespace {

using namespace std::chrono_literals;

// An empty optional stands for a reading that gave no answer, which is different from profile 0,
// an answer that means off.
struct QuietCase {
  std::string name;
  std::optional<QUERY_USER_NOTIFICATION_STATE> notification;
  std::optional<QuietHoursProfile> profile;
  bool on;
};

class QuietReadings : public testing::TestWithParam<QuietCase> {};

TEST_P(QuietReadings, EitherSayingQuietIsOnNeitherAnsweringIsOff) {
  const QuietCase& c = GetParam();
  EXPECT_EQ(quietFrom(c.notification, c.profile), c.on);
}

// Either reading is enough: profile 1 or 2 turns it on whatever the notification state, and
// QUNS_QUIET_TIME does so even without a profile. The names become part of the test names, so they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuietReadings,
    testing::Values(QuietCase{"Desktop", QUNS_ACCEPTS_NOTIFICATIONS, 0, false},
                    QuietCase{"ShellQuietHours", QUNS_QUIET_TIME, 0, true},
                    QuietCase{"PrioritiesOnly", QUNS_ACCEPTS_NOTIFICATIONS, 1, true},
                    QuietCase{"AlarmsOnly", QUNS_ACCEPTS_NOTIFICATIONS, 2, true},
                    // A presentation is the presence sources' business, not this.
                    QuietCase{"Presenting", QUNS_PRESENTATION_MODE, 0, false},
                    QuietCase{"PresentingInFocusAssist", QUNS_PRESENTATION_MODE, 2, true},
                    QuietCase{"NoProfileOnThisSystem", QUNS_ACCEPTS_NOTIFICATIONS, std::nullopt,
                              false},
                    QuietCase{"NoProfileButQuietHours", QUNS_QUIET_TIME, std::nullopt, true},
                    QuietCase{"NeitherAnswers", std::nullopt, std::nullopt, false}),
    [](const testing::TestParamInfo<QuietCase>& info) { return info.param.name; });

TEST(Win32DoNotDisturb, AsksAtMostOnceASecondAndAnswersTheLastReading) {
  // The source reads this clock and the profile by reference, so the test moves time without
  // sleeping.
  QuestionPace::Clock::time_point now{};
  int asked = 0;
  std::optional<QuietHoursProfile> profile = 0;
  Win32DoNotDisturb source(
      {.notificationState = [] { return std::optional(QUNS_ACCEPTS_NOTIFICATIONS); },
       .quietHoursProfile =
           [&] {
             ++asked;
             return profile;
           }},
      [&] { return now; });
  EXPECT_FALSE(source.isOn());
  profile = 2;
  now += 500ms;
  // Half a second after the first question the old answer stands, although the profile is already
  // 2.
  EXPECT_FALSE(source.isOn());
  EXPECT_EQ(asked, 1);
  now += 500ms;
  // Exactly one second since the last question is enough to ask again, so this is the second
  // reading.
  EXPECT_TRUE(source.isOn());
  profile = 0;
  now += 1s;
  EXPECT_FALSE(source.isOn());
  EXPECT_EQ(asked, 3);
}

// On the system it runs on: a test session is in no quiet hours. Under Wine the
// shell's state is answered and Focus assist's is not there.
TEST(Win32DoNotDisturb, TheSystemsReadingsAnswerWithoutFailing) {
  const QuietQueries queries = systemQuietQueries();
  // Only this reading must be present; the profile may be missing, so its call just has to return.
  EXPECT_TRUE(queries.notificationState().has_value());
  (void)queries.quietHoursProfile();
  auto source = makeDoNotDisturbSource();
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->isOn());
}

}  // namespace
}  // namespace bonko
