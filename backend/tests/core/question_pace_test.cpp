#include "core/question_pace.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

using namespace std::chrono_literals;

TEST(QuestionPace, OneRoundAtATimeAndNoSoonerThanTheSpacing) {
  QuestionPace pacer(900ms);
  const QuestionPace::Clock::time_point start{};

  EXPECT_TRUE(pacer.tryStart(start));
  EXPECT_FALSE(pacer.tryStart(start + 5s)) << "the first round has not answered";
  pacer.finished();
  EXPECT_TRUE(pacer.tryStart(start + 5s)) << "a slow answer holds up nothing afterwards";
  pacer.finished();
  EXPECT_FALSE(pacer.tryStart(start + 5s + 899ms));
  EXPECT_TRUE(pacer.tryStart(start + 5s + 900ms));
  pacer.finished();
  // The page asks about once a second: a timer a little early still asks.
  EXPECT_TRUE(pacer.tryStart(start + 5s + 900ms + 990ms));
}

TEST(QuestionPace, AQuestionAnsweredAtOnceIsDueEverySpacingOrAtOnceAfterForgetting) {
  QuestionPace::Clock::time_point now{};
  QuestionPace pace(1s, [&now] { return now; });
  EXPECT_TRUE(pace.due());
  now += 999ms;
  EXPECT_FALSE(pace.due());
  pace.forget();
  EXPECT_TRUE(pace.due()) << "a switch turned back on is answered fresh";
  now -= 10s;
  EXPECT_TRUE(pace.due()) << "a clock that went backwards";
  now += 1s;
  EXPECT_TRUE(pace.due());
}

}  // namespace
}  // namespace bonko
