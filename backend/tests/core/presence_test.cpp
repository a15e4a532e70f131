#include "core/presence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bonko {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr PresenceSignals kNone{};
constexpr PresenceSignals kInhibited{.idleInhibited = true};
constexpr PresenceSignals kFullscreen{.fullscreenFocused = true};
constexpr PresenceSignals kCall{.otherAppRecording = true};
constexpr PresenceSignals kLocked{.screenLocked = true};
constexpr PresenceSignals kMedia{.mediaPlaying = true};

constexpr PresenceSwitches kBothOn{};
constexpr PresenceSwitches kBothOff{.quietDuringCalls = false, .quietDuringPresentations = false};
constexpr PresenceSwitches kMediaOn{.quietWhileMediaPlays = true};

// Three hours, as the clock's steps count them.
constexpr int kH = 3 * 60 * 60;

// One question of the page's poll: at `atS` (a clock that runs through sleep;
// `awakeS` from one that stops while asleep, the same unless given), with the
// session reporting `inputS` seconds without input.
struct Step {
  int atS;
  int inputS;
  PresenceSignals signals;
  int expectedS;
  int awakeS = -1;
};

struct ClockCase {
  std::string name;
  PresenceSwitches switches;
  std::vector<Step> steps;
};

class PresenceClockTable : public testing::TestWithParam<ClockCase> {};

TEST_P(PresenceClockTable, AnswersTheTimeSinceTheUserWasLastThere) {
  PresenceClock clock(seconds(5));
  for (const Step& step : GetParam().steps) {
    const PresenceTime now{.sinceBoot = seconds(step.atS),
                           .awake = seconds(step.awakeS < 0 ? step.atS : step.awakeS)};
    const auto idle = clock.awayMilliseconds(static_cast<std::uint64_t>(step.inputS) * 1000,
                                             step.signals, GetParam().switches, now);
    EXPECT_EQ(idle, static_cast<std::uint64_t>(step.expectedS) * 1000) << "at " << step.atS << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresenceClockTable,
    testing::Values(
        ClockCase{"InputAloneIsPassedOn",
                  kBothOn,
                  {{0, 5, kNone, 5}, {1, 6, kNone, 6}, {2, 0, kNone, 0}}},
        ClockCase{"APresentationHoldsAtZeroThenTheIdlePeriodStartsAtItsEnd",
                  kBothOn,
                  {{10, 10, kInhibited, 0},
                   {11, 11, kInhibited, 0},
                   {12, 12, kNone, 1},
                   {14, 14, kNone, 3},
                   // Input after the presentation counts from the input.
                   {15, 0, kNone, 0},
                   {16, 1, kNone, 1}}},
        ClockCase{"AFullScreenWindowCountsAsAPresentation",
                  kBothOn,
                  {{20, 20, kFullscreen, 0}, {22, 22, kNone, 2}}},
        ClockCase{"ACallHoldsAtZero", kBothOn, {{30, 30, kCall, 0}, {33, 33, kNone, 3}}},
        ClockCase{"SwitchedOffTheyCountForNothing",
                  kBothOff,
                  {{40, 40, kInhibited, 40}, {41, 41, kFullscreen, 41}, {42, 42, kCall, 42}}},
        ClockCase{"TheCallSwitchAloneLeavesPresentationsQuiet",
                  PresenceSwitches{.quietDuringCalls = false, .quietDuringPresentations = true},
                  {{50, 50, kCall, 50}, {51, 51, kInhibited, 0}}},
        ClockCase{"ALockedScreenHoldsAtZeroWhateverTheSwitchesAndStartsOverAtUnlock",
                  kBothOff,
                  {{60, 60, kLocked, 0}, {63, 63, kLocked, 0}, {64, 64, kNone, 1}}},
        ClockCase{"WakingFromSleepStartsTheIdlePeriodOver",
                  kBothOn,
                  {{100, 100, kNone, 100},
                   {101, 101, kNone, 101},
                   // The machine slept for over a minute; the session's counter ran on.
                   {170, 170, kNone, 0, 102},
                   {171, 171, kNone, 1, 103}}},
        ClockCase{"TheSystemSayingItWokeStartsTheIdlePeriodOver",
                  kBothOn,
                  {{100, 100, kNone, 100},
                   {102, 102, PresenceSignals{.wakeCount = 1}, 0},
                   {104, 104, PresenceSignals{.wakeCount = 1}, 2}}},
        ClockCase{"LongPausesBetweenQuestionsAreNoSleep",
                  kBothOn,
                  {{200, 200, kNone, 200}, {205, 205, kNone, 205}, {900, 900, kNone, 900}}},
        ClockCase{"MediaCountsForNothingUnlessSwitchedOn",
                  kBothOn,
                  {{70, 70, kMedia, 70}, {71, 71, kMedia, 71}}},
        ClockCase{
            "MediaHoldsAtZeroThenTheIdlePeriodStartsAtItsEnd",
            kMediaOn,
            {{80, 80, kMedia, 0}, {81, 81, kMedia, 0}, {82, 82, kNone, 1}, {85, 85, kNone, 4}}},
        ClockCase{"MediaAloneEndsThreeHoursAfterTheLastInput",
                  kMediaOn,
                  {{kH - 1, kH - 1, kMedia, 0},
                   // From the cap on, the idle period counts from the last moment
                   // media still counted.
                   {kH, kH, kMedia, 1},
                   {kH + 10, kH + 10, kMedia, 11},
                   // Input starts a new three hours in which media counts again.
                   {kH + 11, 0, kMedia, 0},
                   {2 * kH + 10, kH - 1, kMedia, 0},
                   {2 * kH + 12, kH + 1, kMedia, 2}}},
        ClockCase{
            "TheCapIsMediasOnly",
            PresenceSwitches{.quietWhileMediaPlays = true},
            {{kH + 5, kH + 5, PresenceSignals{.otherAppRecording = true, .mediaPlaying = true}, 0},
             {kH + 6, kH + 6, PresenceSignals{.idleInhibited = true, .mediaPlaying = true}, 0},
             {kH + 7, kH + 7, kMedia, 1}}},
        ClockCase{"AClockThatWentBackStartsOver",
                  kBothOn,
                  {{300, 300, kNone, 300}, {290, 301, kNone, 0, 290}, {292, 303, kNone, 2, 292}}}),
    [](const testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

// The presence that held at a poll is the reason shown for the quiet: a lock
// before a call before a presentation; a wake or a switched-off presence is none.
TEST(PresenceClock, SaysWhichPresenceHeld) {
  struct Case {
    PresenceSignals signals;
    PresenceSwitches switches;
    QuietReason reason;
  };
  const Case cases[] = {
      {kNone, kBothOn, QuietReason::None},
      {kCall, kBothOn, QuietReason::Call},
      {kInhibited, kBothOn, QuietReason::Presentation},
      {kFullscreen, kBothOn, QuietReason::Presentation},
      {kLocked, kBothOff, QuietReason::Locked},
      {kCall, kBothOff, QuietReason::None},
      {kFullscreen, kBothOff, QuietReason::None},
      {PresenceSignals{.fullscreenFocused = true, .otherAppRecording = true}, kBothOn,
       QuietReason::Call},
      {PresenceSignals{.otherAppRecording = true, .screenLocked = true}, kBothOn,
       QuietReason::Locked},
      {PresenceSignals{.wakeCount = 1}, kBothOn, QuietReason::None},
      {kMedia, kMediaOn, QuietReason::Media},
      {kMedia, kBothOn, QuietReason::None},
      {PresenceSignals{.idleInhibited = true, .mediaPlaying = true}, kMediaOn,
       QuietReason::Presentation},
  };
  for (const Case& c : cases) {
    PresenceClock clock(seconds(5));
    clock.awayMilliseconds(60'000, c.signals, c.switches, PresenceTime{seconds(10), seconds(10)});
    EXPECT_EQ(clock.presenceReason(), c.reason) << quietReasonWord(c.reason);
  }
  // Past its three hours, media alone is no reason either.
  PresenceClock clock(seconds(5));
  clock.awayMilliseconds(static_cast<std::uint64_t>(kH) * 1000, kMedia, kMediaOn,
                         PresenceTime{seconds(kH), seconds(kH)});
  EXPECT_EQ(clock.presenceReason(), QuietReason::None);
}

}  // namespace
}  // namespace bonko
