/*
 * Tables of cases for two pure functions: which playback streams count as media, and how a
 * process's parent is read from its stat line. A stream is tied to a player through its chain of
 * process ids, so one opened by a player's child process is recognised too. No sound server or
 * real process is involved.
 */
#include "platform/linux/pulse/media_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bonko {
namespace {

using std::chrono::milliseconds;

constexpr std::int64_t kOwnProcess = 4242;
constexpr std::int64_t kPlayer = 777;
constexpr std::int64_t kPausedPlayer = 888;
constexpr std::int64_t kStranger = 999;
// kPausedPlayer and kStranger are left out, so their streams must be turned down; the second entry
// keeps the list longer than one.
const std::vector<std::int64_t> kPlaying{kPlayer, 555};

constexpr milliseconds kJustNow{200};

// `measured` is what mayBeMedia must say, `media` what countsAsMedia must. In every case media
// implies measured, but not the reverse: a stream may qualify and yet be silent.
struct StreamCase {
  std::string name;
  PlaybackStreamFacts stream;
  bool measured;
  bool media;
};

class MediaStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(MediaStreams, OnlyAPlayingPlayersAudibleStream) {
  const StreamCase& c = GetParam();
  EXPECT_EQ(mayBeMedia(c.stream, kPlaying, kOwnProcess), c.measured);
  EXPECT_EQ(countsAsMedia(c.stream, kPlaying, kOwnProcess), c.media);
}

// The facts are the process chain from the stream's own process upwards, corked, muted, and how
// long ago it was last heard, with nullopt for never. The window includes its edge: exactly
// kHeardWithin still counts, one millisecond more does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaStreams,
    testing::Values(
        StreamCase{"PlayersOwnAudibleStream", {{kPlayer, 1}, false, false, kJustNow}, true, true},
        StreamCase{"FromAProcessThePlayerStarted",
                   {{31337, 31000, kPlayer, 1}, false, false, kJustNow},
                   true,
                   true},
        StreamCase{
            "APausedPlayersStream", {{kPausedPlayer, 1}, false, false, kJustNow}, false, false},
        StreamCase{
            "AProgramThatIsNoPlayer", {{kStranger, 1}, false, false, kJustNow}, false, false},
        StreamCase{"ProcessNotKnownYet", {{}, false, false, kJustNow}, false, false},
        StreamCase{"Corked", {{kPlayer, 1}, true, false, kJustNow}, false, false},
        StreamCase{"Muted", {{kPlayer, 1}, false, true, kJustNow}, false, false},
        StreamCase{"NeverAboveSilence", {{kPlayer, 1}, false, false, std::nullopt}, true, false},
        StreamCase{
            "HeardAtTheEdgeOfTheWindow", {{kPlayer, 1}, false, false, kHeardWithin}, true, true},
        StreamCase{"SilentForLongerThanThat",
                   {{kPlayer, 1}, false, false, kHeardWithin + milliseconds(1)},
                   true,
                   false},
        // This program's nags, even started by a player (a test's, or a
        // terminal that is one), never keep it quiet.
        StreamCase{"OwnStream", {{kOwnProcess, kPlayer, 1}, false, false, kJustNow}, false, false}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

struct StatCase {
  std::string name;
  std::string text;
  std::optional<std::int64_t> parent;
};

class ParentProcess : public testing::TestWithParam<StatCase> {};

TEST_P(ParentProcess, ReadFromTheStatLine) {
  EXPECT_EQ(parentProcessIn(GetParam().text), GetParam().parent);
}

// The name may itself hold blanks and parentheses, so the fields start after the last closing one:
// "1234 (Web Content) (x) R 99" leaves "R 99", hence 99. A parent of 0 is a valid answer,
// different from nullopt for a line that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParentProcess,
    testing::Values(StatCase{"Plain", "1234 (mpv) S 1200 1234 1200 0 -1 4194304\n", 1200},
                    StatCase{"NameWithSpacesAndParentheses",
                             "1234 (Web Content) (x) R 99 1234 1200 0\n", 99},
                    StatCase{"InitHasNoParent", "1 (systemd) S 0 1 1 0\n", 0},
                    StatCase{"AtTheEndOfTheText", "5 (a) S 4", 4},
                    StatCase{"NoName", "1234 mpv S 1200 1234", std::nullopt},
                    StatCase{"CutShort", "1234 (mpv) S", std::nullopt},
                    StatCase{"NotANumber", "1234 (mpv) S 12x0 1234", std::nullopt},
                    StatCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<StatCase>& info) { return info.param.name; });

}  // namespace
}  // namespace bonko
