#include "core/random_pick.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace bonko {
namespace {

TEST(RandomPick, TwoEntriesComeUpEquallyOften) {
  constexpr int kDraws = 200'000;
  std::array<int, 2> counts{};
  for (int i = 0; i < kDraws; ++i) ++counts.at(uniformIndex(2, threadRandomGenerator()));
  // The standard deviation of either count is about 224; 2000 is nearly nine of
  // them, so a fair pick fails this practically never and a biased one surely.
  EXPECT_NEAR(counts[0], kDraws / 2, 2000);
  EXPECT_NEAR(counts[1], kDraws / 2, 2000);
}

TEST(RandomPick, OneEntryIsAlwaysTheOne) {
  for (int i = 0; i < 100; ++i) EXPECT_EQ(uniformIndex(1, threadRandomGenerator()), 0U);
}

TEST(RandomPick, EachThreadHasItsOwnGenerator) {
  const std::mt19937_64* here = &threadRandomGenerator();
  const std::mt19937_64* there = nullptr;
  std::thread([&] { there = &threadRandomGenerator(); }).join();
  EXPECT_NE(here, there);
}

}  // namespace
}  // namespace bonko
