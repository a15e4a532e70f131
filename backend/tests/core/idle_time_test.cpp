#include "core/idle_time.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

struct IdleCase {
  std::uint32_t lastInput;
  std::uint32_t now;
  std::uint64_t seconds;
};

TEST(IdleTime, WholeSecondsFromTickCounters) {
  const IdleCase cases[] = {
      {1000, 1999, 0},              // 999 ms
      {1000, 2000, 1},              // 1000 ms
      {0xFFFFFFFFU - 295, 704, 1},  // last input 296 ms before the wrap
      {5, 5, 0},
      {0, 0xFFFFFFFFU, 4294967},  // the largest answer
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idleSecondsOrZero(idleMillisFromTicks(c.now, c.lastInput)), c.seconds)
        << c.lastInput << " -> " << c.now;
  }
}

TEST(IdleTime, ASourceThatCannotAnswerLooksActive) {
  EXPECT_EQ(idleSecondsOrZero(std::nullopt), 0U);
}

}  // namespace
}  // namespace bonko
