#include "core/feature_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace bonko {
namespace {

TEST(FeatureState, StartsWithBothDetectorsOffAndNoSounds) {
  FeatureState state;
  EXPECT_FALSE(state.micEnabled());
  EXPECT_FALSE(state.usbEnabled());
  EXPECT_EQ(state.micSensitivity(), 0.5F);
  EXPECT_TRUE(state.soundsSnapshot().empty());
}

TEST(FeatureState, UpdateStoresValuesAsSentAndTheLastPushWins) {
  FeatureState state;
  ASSERT_TRUE(state.update({true, 1.5F, true, {{"a", "A", "a.mp3"}, {"b", "B", "b.mp3"}}}));
  EXPECT_TRUE(state.micEnabled());
  EXPECT_TRUE(state.usbEnabled());
  EXPECT_EQ(state.micSensitivity(), 1.5F);
  EXPECT_EQ(state.soundsSnapshot().size(), 2U);

  ASSERT_TRUE(state.update({false, -1.0F, false, {{"c", "C", "c.mp3"}}}));
  EXPECT_FALSE(state.micEnabled());
  EXPECT_FALSE(state.usbEnabled());
  EXPECT_EQ(state.micSensitivity(), -1.0F);
  EXPECT_EQ(state.soundsSnapshot(), (std::vector<SoundInfo>{{"c", "C", "c.mp3"}}));

  ASSERT_TRUE(state.update({false, 0.5F, false, {}}));
  EXPECT_TRUE(state.soundsSnapshot().empty());
}

TEST(FeatureState, PickReadsOneEntryAndAnEmptyListGivesNone) {
  FeatureState state;
  EXPECT_EQ(state.pickSoundFile([](std::size_t) { return std::size_t{0}; }), std::nullopt);
  state.update({false, 0.5F, false, {{"a", "A", "a.mp3"}, {"b", "B", "b.mp3"}}});
  EXPECT_EQ(state.pickSoundFile([](std::size_t n) { return n - 1; }), "b.mp3");
}

TEST(FeatureState, PoisonedListKeepsTheOldListButStillStoresTheSwitches) {
  FeatureState state;
  state.update({false, 0.5F, false, {{"a", "A", "a.mp3"}}});
  // A reader that fails while holding the list's lock poisons it.
  EXPECT_THROW(
      state.pickSoundFile([](std::size_t) -> std::size_t { throw std::runtime_error("x"); }),
      std::runtime_error);

  EXPECT_FALSE(state.update({true, 0.9F, true, {{"b", "B", "b.mp3"}}}));
  EXPECT_TRUE(state.micEnabled());
  EXPECT_TRUE(state.usbEnabled());
  EXPECT_EQ(state.micSensitivity(), 0.9F);
  EXPECT_EQ(state.pickSoundFile([](std::size_t) { return std::size_t{0}; }), std::nullopt);
}

// The microphone thread sleeps in this wait with no timer while detection is off:
// a switch that did not wake it would leave detection deaf until the next restart.
// A missing wake-up shows as a test that never ends (stopped by CTest's timeout).
// The pauses let the waiter get past its spinning into the real sleep; on a busy
// machine it may still be spinning, and the test then proves less but never fails.
TEST(FeatureState, FlippingTheSlapSwitchWakesTheThreadWaitingOnIt) {
  FeatureState state;
  std::atomic<int> wakeUps{0};
  std::jthread waiter([&] {
    for (bool seen : {false, true}) {
      while (state.micEnabled() == seen) state.waitForMicEnabledChange(seen);
      wakeUps.fetch_add(1);
    }
  });
  // Other settings change without flipping the switch: the waiter stays asleep.
  state.update({false, 0.9F, true, {}});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  state.update({true, 0.9F, true, {}});
  while (wakeUps.load() < 1) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  state.update({false, 0.9F, true, {}});
  waiter.join();
  EXPECT_EQ(wakeUps.load(), 2);
}

}  // namespace
}  // namespace bonko
