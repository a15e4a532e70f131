#include "core/feature_state.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace bonko
