/*
 * Tests the arithmetic behind even loudness and the text form of stored measurements. evenGain is
 * checked against a target and a true peak ceiling, and targetLufs must choose a target that the
 * reference itself reaches when evenGain is applied to it. Records are written and read back, and
 * then a list of damaged texts must be refused as a whole. Values outside the measurable range are
 * turned away on both sides: no gain is applied for them, and no record holding them is accepted.
 */
#include "core/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace bonko {
namespace {

// The loudness of silence. It is a legal value in a record, unlike NaN or a loudness below the
// gate.
constexpr double kSilent = -std::numeric_limits<double>::infinity();

double dbOf(double linear) { return 20.0 * std::log10(linear); }
double linearOf(double db) { return std::pow(10.0, db / 20.0); }

struct GainCase {
  std::string name;
  Loudness sound;
  // In LUFS, while gainDb is the expected change in dB; 0 stands for a sound left as it is.
  double target;
  double gainDb;
};

class EvenGain : public testing::TestWithParam<GainCase> {};

TEST_P(EvenGain, BringsTheSoundToTheTargetBelowTheCeiling) {
  const GainCase& c = GetParam();
  const float gain = evenGain(c.sound, c.target);
  // The gain is a float, so the comparison in dB allows for its rounding.
  EXPECT_NEAR(dbOf(gain), c.gainDb, 1e-4);
  // Whatever the gain, a measured sound's true peak ends at or below the ceiling.
  if (c.sound.truePeak > 0.0 && measurable(c.sound) && measurable({c.target, 0.0})) {
    EXPECT_LE(dbOf(c.sound.truePeak * gain), kTruePeakCeilingDb + 1e-4);
  }
}

// The gain is the smaller of two numbers: target minus loudness, and ceiling minus peak. With the
// ceiling at -1 dB, a sound at -30 LUFS peaking at 0.5 dB wants 14 dB but has room for -1.5, so it
// is lowered by 1.5. From the gate, -70 to -16 is 54 dB, and a peak at -60 leaves room for 59.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvenGain,
    testing::Values(
        GainCase{"AlreadyAtTheTarget", {-16.0, linearOf(-6.0)}, -16.0, 0.0},
        GainCase{"LouderIsLowered", {-6.0, linearOf(-0.5)}, -16.0, -10.0},
        GainCase{"QuieterIsRaised", {-36.0, linearOf(-26.0)}, -16.0, 20.0},
        // Raised only as far as the peak allows: 20 dB wanted, 5 dB room.
        GainCase{"RaisingStopsAtTheCeiling", {-36.0, linearOf(-6.0)}, -16.0, 5.0},
        GainCase{"RaisingStopsExactlyAtTheCeiling", {-26.0, linearOf(-11.0)}, -16.0, 10.0},
        // A quiet file that already peaks above the ceiling is lowered to it, not raised.
        GainCase{"QuietButPeakingIsLoweredToTheCeiling", {-30.0, linearOf(0.5)}, -16.0, -1.5},
        GainCase{"FullScaleSquareLoweredByLoudness", {3.0, 1.0}, -13.0, -16.0},
        GainCase{"SilenceIsLeftAlone", {kSilent, 0.0}, -16.0, 0.0},
        // Only a record made up elsewhere holds such sounds.
        GainCase{"ALoudnessWithoutAPeakIsLeftAlone", {-40.0, 0.0}, -16.0, 0.0},
        GainCase{"RaisedUpFromTheGate", {-70.0, linearOf(-60.0)}, -16.0, 54.0},
        GainCase{"LoweredFromTheLoudestMeasurable", {10.0, 1.0}, -16.0, -26.0},
        GainCase{"NoTargetLeavesItAlone", {-20.0, 0.5}, kSilent, 0.0},
        // No measurement says these: a damaged record must not silence a sound.
        GainCase{"ALoudnessBelowTheGateIsLeftAlone", {-1526.0, 1e-300}, -16.0, 0.0},
        GainCase{"ALoudnessAboveAnySoundIsLeftAlone", {200.0, 1.0}, -16.0, 0.0},
        GainCase{"APeakFarAboveFullScaleIsLeftAlone", {-16.0, 1e300}, -20.0, 0.0},
        GainCase{"ATargetBelowTheGateLeavesItAlone", {-16.0, 0.5}, -190.0, 0.0},
        GainCase{"ATargetAboveAnySoundLeavesItAlone", {-16.0, 0.01}, 150.0, 0.0}),
    [](const auto& info) { return info.param.name; });

struct TargetCase {
  std::string name;
  Loudness reference;
  // Empty when the reference cannot serve as one, because it is silent or out of the measurable
  // range.
  std::optional<double> target;
};

class TargetOfTheReference : public testing::TestWithParam<TargetCase> {};

TEST_P(TargetOfTheReference, IsTheLevelItPlaysAt) {
  const auto target = targetLufs(GetParam().reference);
  // Stops here on a mismatch, since the lines below read the expected target whenever there is an
  // actual one.
  ASSERT_EQ(target.has_value(), GetParam().target.has_value());
  if (target) {
    EXPECT_NEAR(*target, *GetParam().target, 1e-9);
    // The reference itself then plays as it is, or at its ceiling.
    EXPECT_NEAR(GetParam().reference.lufs + dbOf(evenGain(GetParam().reference, *target)), *target,
                1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetOfTheReference,
    testing::Values(TargetCase{"PeakBelowTheCeiling", {-16.1, linearOf(-1.4)}, -16.1},
                    TargetCase{"PeakAtTheCeiling", {-16.0, linearOf(-1.0)}, -16.0},
                    TargetCase{"PeakAboveTheCeiling", {-12.0, linearOf(0.5)}, -13.5},
                    TargetCase{"SilentReference", {kSilent, 0.0}, std::nullopt},
                    TargetCase{"ReferenceBelowTheGate", {-190.0, 0.001}, std::nullopt},
                    TargetCase{"ReferenceAboveAnySound", {90.0, 0.5}, std::nullopt},
                    TargetCase{"ReferencePeakBeyondReach", {-16.0, 1e6}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(LoudnessRecords, ReadBackAsWritten) {
  // Chosen for the edges of the format: a path with spaces, one with backslashes, one beyond
  // ASCII, the largest unsigned 64-bit size, a negative second stamp number, and the loudness of
  // silence.
  const std::vector<LoudnessRecord> records{
      {"/home/a/my sounds/tone.wav", {12345, -7}, {-16.25, 0.891}},
      {"C:\\Users\\a\\gong.mp3", {0, 1700000000123456789}, {kSilent, 0.0}},
      {"/tmp/ünïcode ☃.flac", {18446744073709551615ULL, 0}, {-70.000000001, 1.4142}},
  };
  const auto parsed = parseLoudnessRecords(loudnessRecordsText(records));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ((*parsed)[i].file, records[i].file);
    EXPECT_EQ((*parsed)[i].stamp, records[i].stamp);
    // Compared exactly, so the text has to carry enough digits to restore the same double, as for
    // -70.000000001.
    EXPECT_EQ((*parsed)[i].loudness.lufs, records[i].loudness.lufs);
    EXPECT_EQ((*parsed)[i].loudness.truePeak, records[i].loudness.truePeak);
  }
}

TEST(LoudnessRecords, NoRecordsIsAGoodText) {
  const auto parsed = parseLoudnessRecords(loudnessRecordsText({}));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->empty());
}

TEST(LoudnessRecords, APathThatCannotBeALineIsNotKept) {
  // A line break inside a path would split its record in two. The writer leaves that record out
  // and must count only those it wrote, or the closing count would make the text damaged.
  const auto parsed = parseLoudnessRecords(loudnessRecordsText(
      {{"/a/two\nlines.wav", {1, 1}, {-20, 0.5}}, {"/b.wav", {2, 2}, {-20, 0.5}}}));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 1U);
  EXPECT_EQ((*parsed)[0].file, "/b.wav");
}

struct DamagedCase {
  std::string name;
  std::string text;
};

class DamagedRecords : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedRecords, ReadAsDamaged) { EXPECT_FALSE(parseLoudnessRecords(GetParam().text)); }

// A valid record: two stamp numbers, loudness, true peak, path. Cases built on it are damaged by
// what surrounds it, not by the record.
const std::string kGoodLine = "10 20 -16.5 0.5 /a.wav\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecords,
    testing::Values(
        DamagedCase{"Empty", ""}, DamagedCase{"Garbage", "\x7f\x45LF\x02\x01"},
        DamagedCase{"OtherVersion", "bonko-loudness 2\nend 0\n"},
        DamagedCase{"NoEnd", "bonko-loudness 1\n" + kGoodLine},
        DamagedCase{"CutInTheLastLine", "bonko-loudness 1\n10 20 -16.5 0.5 /a.w"},
        DamagedCase{"CountDiffers", "bonko-loudness 1\n" + kGoodLine + "end 2\n"},
        DamagedCase{"TextAfterTheEnd", "bonko-loudness 1\n" + kGoodLine + "end 1\nmore\n"},
        DamagedCase{"NoFinalNewline", "bonko-loudness 1\n" + kGoodLine + "end 1"},
        DamagedCase{"NegativeSize", "bonko-loudness 1\n-10 20 -16.5 0.5 /a.wav\nend 1\n"},
        DamagedCase{"LoudnessNotANumber", "bonko-loudness 1\n10 20 loud 0.5 /a.wav\nend 1\n"},
        DamagedCase{"NaNLoudness", "bonko-loudness 1\n10 20 nan 0.5 /a.wav\nend 1\n"},
        DamagedCase{"InfinitePeak", "bonko-loudness 1\n10 20 -16 inf /a.wav\nend 1\n"},
        DamagedCase{"NegativePeak", "bonko-loudness 1\n10 20 -16 -0.5 /a.wav\nend 1\n"},
        DamagedCase{"LoudnessBelowTheGate", "bonko-loudness 1\n10 20 -190 0.5 /a.wav\nend 1\n"},
        DamagedCase{"LoudnessAboveAnySound", "bonko-loudness 1\n10 20 200 0.5 /a.wav\nend 1\n"},
        DamagedCase{"PeakBeyondReach", "bonko-loudness 1\n10 20 -16 1e300 /a.wav\nend 1\n"},
        DamagedCase{"NoPath", "bonko-loudness 1\n10 20 -16.5 0.5 \nend 1\n"},
        DamagedCase{"MissingField", "bonko-loudness 1\n10 -16.5 0.5\nend 1\n"},
        DamagedCase{"DoubleSpace", "bonko-loudness 1\n10  20 -16.5 0.5 /a.wav\nend 1\n"}),
    [](const auto& info) { return info.param.name; });

TEST(LoudnessRecords, MoreThanTheBookKeepsIsDamaged) {
  std::string text = "bonko-loudness 1\n";
  // The "<=" makes one line more than allowed. The closing count matches the lines, so the number
  // of records is the only reason left to refuse the text.
  for (std::size_t i = 0; i <= kMostLoudnessRecords; ++i) text += kGoodLine;
  text += "end " + std::to_string(kMostLoudnessRecords + 1) + "\n";
  EXPECT_FALSE(parseLoudnessRecords(text));
}

}  // namespace
}  // namespace bonko
