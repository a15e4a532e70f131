#include "platform/linux/dbus/presence_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace bonko {
namespace {

constexpr std::uint32_t kUser = 1000;

struct InhibitorCase {
  const char* name;
  LogindInhibitor inhibitor;
  bool holdsOff;
};

class LogindInhibitorTest : public testing::TestWithParam<InhibitorCase> {};

TEST_P(LogindInhibitorTest, CountsOnlyTheUsersBlocksOfIdle) {
  EXPECT_EQ(holdsOffIdle(GetParam().inhibitor, kUser), GetParam().holdsOff);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LogindInhibitorTest,
    testing::Values(InhibitorCase{"IdleAlone", {"idle", "block", kUser}, true},
                    InhibitorCase{
                        "IdleAmongOthers", {"sleep:idle:handle-lid-switch", "block", kUser}, true},
                    InhibitorCase{"IdleLast", {"shutdown:idle", "block", kUser}, true},
                    InhibitorCase{"DelayOnly", {"idle", "delay", kUser}, false},
                    InhibitorCase{"SleepOnly", {"sleep:shutdown", "block", kUser}, false},
                    // Names that merely contain the word are other locks.
                    InhibitorCase{"LookAlike", {"handle-idle-key:idleness", "block", kUser}, false},
                    InhibitorCase{"EmptyWhat", {"", "block", kUser}, false},
                    InhibitorCase{"EmptyParts", {"::idle:", "block", kUser}, true},
                    InhibitorCase{"AnotherUser", {"idle", "block", 1001}, false},
                    InhibitorCase{"Root", {"idle", "block", 0}, false}),
    [](const testing::TestParamInfo<InhibitorCase>& info) { return std::string(info.param.name); });

TEST(LogindInhibitors, AnyOneOfTheUsersIsEnough) {
  const std::vector<LogindInhibitor> none;
  EXPECT_FALSE(anyHoldsOffIdle(none, kUser));
  const std::vector<LogindInhibitor> several = {
      {"sleep", "delay", kUser}, {"idle", "block", 0}, {"idle:sleep", "block", kUser}};
  EXPECT_TRUE(anyHoldsOffIdle(several, kUser));
  EXPECT_FALSE(
      anyHoldsOffIdle(std::vector<LogindInhibitor>(several.begin(), several.end() - 1), kUser));
}

TEST(LogindSession, AwayWhenLockedOrNotOnTheScreen) {
  struct Case {
    bool lockedHint, active, away;
  };
  for (const Case c : {Case{false, true, false}, Case{true, true, true}, Case{false, false, true},
                       Case{true, false, true}}) {
    EXPECT_EQ(sessionAway({.lockedHint = c.lockedHint, .active = c.active}), c.away)
        << "locked " << c.lockedHint << ", active " << c.active;
  }
  EXPECT_FALSE(sessionAway({})) << "a session nobody described yet is taken as present";
}

TEST(LogindSession, TakesOnlyItsOwnProperties) {
  LogindSessionState state;
  EXPECT_TRUE(applySessionProperty(state, "LockedHint", true));
  EXPECT_TRUE(applySessionProperty(state, "Active", false));
  EXPECT_FALSE(applySessionProperty(state, "IdleHint", false));
  EXPECT_FALSE(applySessionProperty(state, "lockedhint", false));
  EXPECT_TRUE(state.lockedHint);
  EXPECT_FALSE(state.active);
}

TEST(DBusErrors, OnlyAMissingPeerOrQuestionMeansNobodyAnswers) {
  for (const char* name :
       {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.UnknownInterface",
        "org.freedesktop.DBus.Error.UnknownMethod"}) {
    EXPECT_TRUE(meansNobodyAnswers(name)) << name;
  }
  for (const char* name :
       {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout",
        "org.freedesktop.DBus.Error.AccessDenied", "org.freedesktop.DBus.Error.Disconnected", ""}) {
    EXPECT_FALSE(meansNobodyAnswers(name)) << name;
  }
}

TEST(MediaPlayers, OnlyNamesUnderThePlayersPrefix) {
  for (const char* name :
       {"org.mpris.MediaPlayer2.vlc", "org.mpris.MediaPlayer2.firefox.instance_1_94"}) {
    EXPECT_TRUE(isMediaPlayerName(name)) << name;
  }
  for (const char* name :
       {"org.mpris.MediaPlayer2.", "org.mpris.MediaPlayer2", "org.mpris.MediaPlayer", ":1.42",
        "org.freedesktop.DBus", "xorg.mpris.MediaPlayer2.vlc", ""}) {
    EXPECT_FALSE(isMediaPlayerName(name)) << name;
  }
}

TEST(MediaPlayers, OnlyPlayingPlays) {
  EXPECT_TRUE(meansPlaying("Playing"));
  for (const char* status : {"Paused", "Stopped", "playing", "Playing ", ""}) {
    EXPECT_FALSE(meansPlaying(status)) << status;
  }
}

}  // namespace
}  // namespace bonko
