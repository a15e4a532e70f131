#include "audio/microphone_watch.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace bonko {
namespace {

using std::chrono::milliseconds;

// One wake-up of the microphone thread: what the stream looked like then.
struct Look {
  int atMs;
  bool running;
  std::uint64_t soundBuffers;
};

struct WatchCase {
  std::string name;
  std::vector<Look> looks;
  std::vector<std::optional<MicrophoneProblem>> reports;
};

class MicrophoneWatchTable : public testing::TestWithParam<WatchCase> {};

TEST_P(MicrophoneWatchTable, ReportsEachProblemOnce) {
  const WatchCase& c = GetParam();
  ASSERT_EQ(c.looks.size(), c.reports.size());
  MicrophoneWatch watch(milliseconds(2000));
  for (std::size_t i = 0; i < c.looks.size(); ++i) {
    const Look& look = c.looks[i];
    EXPECT_EQ(watch.observe(look.running, look.soundBuffers, milliseconds(90'000 + look.atMs)),
              c.reports[i])
        << "look " << i << " at " << look.atMs << " ms";
  }
}

constexpr auto kNone = std::nullopt;
constexpr auto kStalled = MicrophoneProblem::Stalled;
constexpr auto kStopped = MicrophoneProblem::Stopped;

INSTANTIATE_TEST_SUITE_P(
    Cases, MicrophoneWatchTable,
    testing::Values(
        WatchCase{"FlowingStreamIsQuiet",
                  {{0, true, 1}, {100, true, 5}, {2500, true, 90}, {5000, true, 200}},
                  {kNone, kNone, kNone, kNone}},
        WatchCase{"NothingForTwoSecondsIsAStallReportedOnce",
                  {{0, true, 10}, {1900, true, 10}, {2000, true, 10}, {9000, true, 10}},
                  {kNone, kNone, kStalled, kNone}},
        WatchCase{"NeverAnySoundIsNoStall",
                  {{0, true, 0}, {2000, true, 0}, {60000, true, 0}},
                  {kNone, kNone, kNone}},
        WatchCase{"SoundInTheFirstLookCounts",
                  {{0, true, 4}, {1999, true, 4}, {2000, true, 4}},
                  {kNone, kNone, kStalled}},
        WatchCase{
            "StallAgainAfterBuffersFlowedInBetween",
            {{0, true, 3}, {2000, true, 3}, {2100, true, 4}, {4000, true, 4}, {4100, true, 4}},
            {kNone, kStalled, kNone, kNone, kStalled}},
        WatchCase{"StoppedIsReportedOnceAndNoStallOnTop",
                  {{0, true, 3}, {100, false, 3}, {200, false, 3}, {5000, false, 3}},
                  {kNone, kStopped, kNone, kNone}},
        WatchCase{"StoppedBeforeAnySound", {{0, false, 0}, {100, false, 0}}, {kStopped, kNone}},
        WatchCase{"StallThenStop",
                  {{0, true, 3}, {2000, true, 3}, {2100, false, 3}},
                  {kNone, kStalled, kStopped}}),
    [](const testing::TestParamInfo<WatchCase>& info) { return info.param.name; });

TEST(CarriesSound, OnlyExactZerosAreSilence) {
  const std::vector<float> zeros(480, 0.0F);
  const std::vector<float> negativeZeros{-0.0F, 0.0F};
  std::vector<float> noiseAtTheEnd(480, 0.0F);
  noiseAtTheEnd.back() = 1e-7F;
  const std::vector<float> nan{std::numeric_limits<float>::quiet_NaN()};
  EXPECT_FALSE(carriesSound({}));
  EXPECT_FALSE(carriesSound(zeros));
  EXPECT_FALSE(carriesSound(negativeZeros));
  EXPECT_TRUE(carriesSound(noiseAtTheEnd));
  EXPECT_TRUE(carriesSound(nan));
}

}  // namespace
}  // namespace bonko
