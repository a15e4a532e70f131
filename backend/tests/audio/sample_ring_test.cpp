/*
 * Checks that a bounded ring of samples takes only what fits, hands samples back oldest first
 * across its wrap point, and reports its free room.
 */
#include "audio/sample_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace bonko {
namespace {

TEST(SampleRing, TakesWhatFitsAndGivesItBackInOrderAcrossTheWrap) {
  SampleRing ring(4);
  const std::vector<float> first{1, 2, 3};
  EXPECT_EQ(ring.push(first), 3U);
  std::vector<float> out(2);
  EXPECT_EQ(ring.pop(out), 2U);
  EXPECT_EQ(out, (std::vector<float>{1, 2}));
  // One unread sample in four slots leaves three free, so 4, 5 and 6 go in and 7 is refused.
  const std::vector<float> second{4, 5, 6, 7};
  EXPECT_EQ(ring.push(second), 3U);  // one slot still holds 3
  EXPECT_EQ(ring.space(), 0U);
  out.assign(8, 0);
  EXPECT_EQ(ring.pop(out), 4U);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{3, 4, 5, 6}));
  EXPECT_EQ(ring.pop(out), 0U);
}

TEST(SampleRing, ClearEmptiesIt) {
  SampleRing ring(4);
  const std::vector<float> samples{1, 2};
  ring.push(samples);
  ring.clear();
  EXPECT_EQ(ring.space(), 4U);
  std::vector<float> out(4);
  EXPECT_EQ(ring.pop(out), 0U);
}

}  // namespace
}  // namespace bonko
