#include "platform/win32/media_presence.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace bonko {
namespace {

constexpr std::uint32_t kOwnProcess = 4242;
constexpr std::uint32_t kPlayer = 777;

constexpr AudioSessionFacts kHeard{.processId = kPlayer, .active = true, .peak = 0.3F};

struct SessionCase {
  std::string name;
  AudioSessionFacts session;
  bool heard;
};

class AudioSessions : public testing::TestWithParam<SessionCase> {};

TEST_P(AudioSessions, OnlyAnotherProgramsRunningSoundAboveSilence) {
  EXPECT_EQ(sessionIsHeard(GetParam().session, kOwnProcess), GetParam().heard);
}

AudioSessionFacts with(auto change) {
  AudioSessionFacts session = kHeard;
  change(session);
  return session;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioSessions,
    testing::Values(
        SessionCase{"AnotherProgramPlaying", kHeard, true},
        SessionCase{"Inactive", with([](auto& s) { s.active = false; }), false},
        SessionCase{"Muted", with([](auto& s) { s.muted = true; }), false},
        SessionCase{"Silent", with([](auto& s) { s.peak = 0.0F; }), false},
        SessionCase{"AtTheEdgeOfSilence", with([](auto& s) { s.peak = kSilentSessionPeak; }),
                    false},
        SessionCase{"JustAboveIt", with([](auto& s) { s.peak = 0.002F; }), true},
        SessionCase{"OwnNag", with([](auto& s) { s.processId = kOwnProcess; }), false},
        SessionCase{"WindowsOwnSounds", with([](auto& s) { s.systemSounds = true; }), false},
        SessionCase{"NamesNoProcess", with([](auto& s) { s.processId.reset(); }), false},
        SessionCase{"NamesTheIdleProcess", with([](auto& s) { s.processId = 0; }), false}),
    [](const testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

// Core Audio as the test sets it, and a clock it moves.
struct FakeAudio {
  std::mutex mutex;
  std::vector<AudioSessionFacts> sessions;
  int listed = 0;
  Win32MediaPresence::Clock::time_point now{std::chrono::hours(1)};

  Win32MediaPresence presence() {
    return Win32MediaPresence(
        [this] {
          const std::lock_guard lock(mutex);
          ++listed;
          return sessions;
        },
        [this] {
          const std::lock_guard lock(mutex);
          return now;
        },
        kOwnProcess);
  }
  void set(std::vector<AudioSessionFacts> now) {
    const std::lock_guard lock(mutex);
    sessions = std::move(now);
  }
  void advance(std::chrono::milliseconds by) {
    const std::lock_guard lock(mutex);
    now += by;
  }
  int timesListed() {
    const std::lock_guard lock(mutex);
    return listed;
  }
};

constexpr PresenceSwitches kMediaOn{.quietWhileMediaPlays = true};
constexpr PresenceSwitches kMediaOff{};

TEST(Win32MediaPresence, NothingIsAskedWhileMediaIsNotWanted) {
  FakeAudio audio;
  audio.set({kHeard});
  auto presence = audio.presence();
  EXPECT_FALSE(presence.current(kMediaOff).mediaPlaying);
  EXPECT_FALSE(presence.current(kMediaOff).mediaPlaying);
  EXPECT_EQ(audio.timesListed(), 0);
}

TEST(Win32MediaPresence, HeardSoundCountsForAWhileAfterItWentQuiet) {
  FakeAudio audio;
  audio.set({kHeard});
  auto presence = audio.presence();
  // The first question starts the asking; the answer follows a round later.
  EXPECT_FALSE(presence.current(kMediaOn).mediaPlaying);
  presence.awaitRounds(1);
  EXPECT_TRUE(presence.current(kMediaOn).mediaPlaying);

  audio.set({with([](auto& s) { s.peak = 0.0F; })});
  audio.advance(kSessionHeardWithin);
  EXPECT_TRUE(presence.current(kMediaOn).mediaPlaying);
  audio.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(presence.current(kMediaOn).mediaPlaying);
}

TEST(Win32MediaPresence, TurnedOffItForgetsWhatItHeard) {
  FakeAudio audio;
  audio.set({kHeard});
  auto presence = audio.presence();
  presence.current(kMediaOn);
  presence.awaitRounds(1);
  ASSERT_TRUE(presence.current(kMediaOn).mediaPlaying);
  audio.set({});
  EXPECT_FALSE(presence.current(kMediaOff).mediaPlaying);
  EXPECT_FALSE(presence.current(kMediaOn).mediaPlaying);
}

TEST(Win32MediaPresence, ARoundThatThrowsHearsNothingAndTheThreadGoesOn) {
  int rounds = 0;
  Win32MediaPresence presence(
      [&]() -> std::vector<AudioSessionFacts> {
        if (rounds++ == 0) throw std::runtime_error("Core Audio went away");
        return {kHeard};
      },
      Win32MediaPresence::Clock::now, kOwnProcess);
  presence.current(kMediaOn);
  presence.awaitRounds(1);
  EXPECT_FALSE(presence.current(kMediaOn).mediaPlaying);
  presence.awaitRounds(2);
  EXPECT_TRUE(presence.current(kMediaOn).mediaPlaying);
}

TEST(Win32MediaPresence, TheRealSessionsCanBeListed) {
  // Whatever plays on this machine (under Wine: nothing); it must only answer.
  Win32MediaPresence presence;
  presence.current(kMediaOn);
  presence.awaitRounds(1);
  EXPECT_FALSE(presence.current(kMediaOff).mediaPlaying);
}

}  // namespace
}  // namespace bonko
