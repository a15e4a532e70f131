#include "core/slap_decision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace bonko {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct SlapCase {
  std::string name;
  std::vector<float> samples;
  float threshold;
  bool slap;
};

class SlapDecision : public testing::TestWithParam<SlapCase> {};

TEST_P(SlapDecision, PeakStrictlyAboveTheThreshold) {
  const SlapCase& c = GetParam();
  EXPECT_EQ(isSlap(c.samples, true, c.threshold), c.slap);
}

TEST_P(SlapDecision, NothingWithDetectionOff) {
  EXPECT_FALSE(isSlap(GetParam().samples, false, GetParam().threshold));
}

const float kJustAboveHalf = std::nextafter(0.5F, 1.0F);

INSTANTIATE_TEST_SUITE_P(
    Cases, SlapDecision,
    testing::Values(SlapCase{"EqualToThreshold", {0.1F, 0.5F, -0.2F}, 0.5F, false},
                    SlapCase{"NextFloatAbove", {0.1F, kJustAboveHalf}, 0.5F, true},
                    SlapCase{"NegativeSampleCounts", {0.1F, -0.8F, 0.3F}, 0.5F, true},
                    SlapCase{"SilenceAtZero", std::vector<float>(512, 0.0F), 0.0F, false},
                    SlapCase{"SilenceAtHalf", std::vector<float>(512, 0.0F), 0.5F, false},
                    SlapCase{"EmptyAtZero", {}, 0.0F, false},
                    SlapCase{"OnlyNaN", {kNaN, kNaN}, 0.0F, false},
                    SlapCase{"NaNAmongLoud", {kNaN, 0.9F, kNaN}, 0.5F, true},
                    SlapCase{"NaNAmongQuiet", {0.2F, kNaN, -0.1F}, 0.5F, false},
                    SlapCase{"LeastSensitivePageSetting", {0.99F}, 0.99F, false},
                    SlapCase{"AboveLeastSensitive", {-0.995F}, 0.99F, true},
                    SlapCase{"FullScaleAtOne", {1.0F, -1.0F}, 1.0F, false},
                    SlapCase{"BeyondFullScaleAtOne", {1.01F}, 1.0F, true},
                    SlapCase{"FullScaleAtOneAndAHalf", {1.0F, -1.4F}, 1.5F, false},
                    SlapCase{"BeyondAtOneAndAHalf", {-1.6F}, 1.5F, true},
                    SlapCase{"NegativeThresholdSilence", {0.0F, 0.0F}, -0.1F, true},
                    SlapCase{"NegativeThresholdEmpty", {}, -0.1F, true},
                    SlapCase{"NegativeThresholdOnlyNaN", {kNaN}, -0.1F, true},
                    // Interleaved stereo: a loud sample in either channel is enough.
                    SlapCase{
                        "LoudInRightChannelOnly", {0.0F, 0.0F, 0.0F, 0.7F, 0.0F, 0.0F}, 0.5F, true},
                    SlapCase{"LoudInLeftChannelOnly", {-0.7F, 0.0F, 0.0F, 0.0F}, 0.5F, true},
                    SlapCase{"QuietInBothChannels", {0.2F, -0.3F, 0.1F, 0.4F}, 0.5F, false}),
    [](const testing::TestParamInfo<SlapCase>& info) { return info.param.name; });

TEST(PeakAmplitude, IgnoresSignAndNaNAndIsZeroWhenEmpty) {
  EXPECT_EQ(peakAmplitude({}), 0.0F);
  const std::vector<float> onlyNaN{kNaN, kNaN, kNaN};
  EXPECT_EQ(peakAmplitude(onlyNaN), 0.0F);
  const std::vector<float> mixed{0.25F, kNaN, -0.75F, 0.5F};
  EXPECT_EQ(peakAmplitude(mixed), 0.75F);
  const std::vector<float> nanFirst{kNaN, 0.125F};
  EXPECT_EQ(peakAmplitude(nanFirst), 0.125F);
}

}  // namespace
}  // namespace bonko
