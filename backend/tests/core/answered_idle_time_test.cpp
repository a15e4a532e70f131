/*
 * Drives AnsweredIdleTime, a count of idle milliseconds kept between questions and answers that
 * arrive later, with made-up moments instead of a running clock. The first test replays tables of
 * steps, each script on a new object, and checks the reading and whether an answer is awaited
 * after every step. The second follows one object through ten minutes without an answer. Order
 * matters throughout, since each expected value builds on the steps before it.
 */
#include "core/answered_idle_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace bonko {
namespace {

using namespace std::chrono_literals;
using Clock = AnsweredIdleTime::Clock;
// Every moment is an offset from this fixed point, so minutes of silence take no real time.
const Clock::time_point kStart{};
constexpr auto t = [](std::chrono::milliseconds ms) { return kStart + ms; };

// One thing that happens to the source, and what it says at that moment.
struct Step {
  enum Kind { Ask, Answer, Refuse, NoAnswer, Look } kind;
  std::chrono::milliseconds when;
  // Must repeat the `when` of an earlier Ask, as that time is what ties an answer to its question.
  // In the last script, replies to the question of 0 ms come after the one of 1000 ms was
  // answered, and the count runs on untouched.
  std::chrono::milliseconds askedAt{0};  // which question an answer is to
  std::uint64_t idleMs = 0;              // what the answer says
  // Left out, it still checks: the source must then have no reading.
  std::optional<std::uint64_t> reads;    // at(when) afterwards
  bool coming = false;                   // answerComing() afterwards
};

struct Script {
  const char* what;
  std::vector<Step> steps;
};

// A running count is held between the answer and the answer plus its travel time. Asked at 1000 ms
// and answered 5990 at 1500 ms, 5990 to 6490 is possible, so 6490 stays; an answer of 0 after 10
// ms pulls 10000 down to 10. With no count running, the answer is taken as it is.
TEST(AnsweredIdleTime, CountsOnFromItsAnswersAndOnlyAnAnswerBringsItDown) {
  using S = Step;
  // The pause limit is 5000 ms, and the time a question was given up counts as activity: asked at
  // 1000 ms, given up at 6000 ms, asked again at 6900 ms, the count survives.
  const Script scripts[] = {
      {"the first question: nothing to say, an answer coming; then its answer counted on",
       {{S::Ask, 0ms, {}, 0, std::nullopt, true},
        {S::Look, 400ms, {}, 0, std::nullopt, true},
        {S::Answer, 500ms, 0ms, 5000, 5000},
        {S::Look, 1500ms, {}, 0, 6000}}},
      {"a slow answer: the count goes on meanwhile and the answer does not set it back",
       {{S::Ask, 0ms, {}, 0, std::nullopt, true},
        {S::Answer, 10ms, 0ms, 5000, 5000},
        {S::Ask, 1000ms, {}, 0, 5990},
        {S::Look, 1250ms, {}, 0, 6240},
        {S::Look, 1500ms, {}, 0, 6490},
        // Measured when it was asked, 500 ms on the way: still fits the count.
        {S::Answer, 1500ms, 1000ms, 5990, 6490},
        {S::Look, 2000ms, {}, 0, 6990}}},
      {"input: an answer lower than the count can be brings it down, to 0 at the least",
       {{S::Ask, 0ms, {}, 0, std::nullopt, true},
        {S::Answer, 10ms, 0ms, 9000, 9000},
        {S::Ask, 1000ms, {}, 0, 9990},
        {S::Answer, 1010ms, 1000ms, 0, 10},
        {S::Look, 1500ms, {}, 0, 500},
        {S::Ask, 2000ms, {}, 0, 1000},
        {S::Answer, 2000ms, 2000ms, 0, 0}}},
      {"an answer higher than the count: the count moves up to it",
       {{S::Ask, 0ms, {}, 0, std::nullopt, true},
        {S::Answer, 0ms, 0ms, 1000, 1000},
        {S::Ask, 1000ms, {}, 0, 2000},
        {S::Answer, 1000ms, 1000ms, 60000, 60000}}},
      {"a refusal: nothing to say, and nothing coming to wait for",
       {{S::Ask, 0ms, {}, 0, std::nullopt, true},
        {S::Answer, 0ms, 0ms, 1000, 1000},
        {S::Ask, 1000ms, {}, 0, 2000},
        {S::Refuse, 1010ms, 1000ms, 0, std::nullopt},
        {S::Ask, 2000ms, {}, 0, std::nullopt, false},
        {S::Answer, 2010ms, 2000ms, 3000, 3000}}},
      {"no answer in time: the count goes on from the last one",
       {{S::Ask, 0ms, {}, 0, std::nullopt, true},
        {S::Answer, 0ms, 0ms, 1000, 1000},
        {S::Ask, 1000ms, {}, 0, 2000},
        {S::NoAnswer, 6000ms, 1000ms, 0, 7000},
        {S::Ask, 6900ms, {}, 0, 7900},
        {S::Look, 120000ms, {}, 0, 121000}}},
      {"no answer in time to the very first question: nothing coming any more",
       {{S::Ask, 0ms, {}, 0, std::nullopt, true},
        {S::NoAnswer, 5000ms, 0ms, 0, std::nullopt, false},
        {S::Ask, 5900ms, {}, 0, std::nullopt, false}}},
      {"a gap in the asking (a pause): the last answer is dropped, the next waited for",
       {{S::Ask, 0ms, {}, 0, std::nullopt, true},
        {S::Answer, 0ms, 0ms, 1000, 1000},
        {S::Ask, 1000ms, {}, 0, 2000},
        {S::Answer, 1000ms, 1000ms, 2000, 2000},
        // Just as long as the limit: still counted on.
        {S::Ask, 6000ms, {}, 0, 7000},
        {S::Answer, 6000ms, 6000ms, 7000, 7000},
        {S::Ask, 11001ms, {}, 0, std::nullopt, true},
        {S::Answer, 11100ms, 11001ms, 300, 300}}},
      {"an answer to a question overtaken by a newer one is old news",
       {{S::Ask, 0ms, {}, 0, std::nullopt, true},
        {S::Ask, 1000ms, {}, 0, std::nullopt, true},
        {S::Answer, 1100ms, 1000ms, 4000, 4000},
        {S::Answer, 1200ms, 0ms, 0, 4100},
        {S::Refuse, 1300ms, 0ms, 0, 4200},
        {S::NoAnswer, 1400ms, 0ms, 0, 4300}}},
  };
  for (const auto& script : scripts) {
    AnsweredIdleTime idle;
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
      const Step& step = script.steps[i];
      switch (step.kind) {
        case Step::Ask:
          idle.asked(t(step.when));
          break;
        case Step::Answer:
          idle.answered(step.idleMs, t(step.askedAt), t(step.when));
          break;
        case Step::Refuse:
          idle.refused(t(step.askedAt), t(step.when));
          break;
        case Step::NoAnswer:
          idle.unanswered(t(step.askedAt), t(step.when));
          break;
        case Step::Look:
          break;
      }
      EXPECT_EQ(idle.at(t(step.when)), step.reads) << script.what << ", step " << i;
      // True only while there is no reading and one may still come; a question asked while the
      // count runs expects false.
      EXPECT_EQ(idle.answerComing(), step.coming) << script.what << ", step " << i;
    }
  }
}

TEST(AnsweredIdleTime, ALongSilenceIsToldOnceAndAgainOnlyAfterAnAnswer) {
  AnsweredIdleTime idle;
  EXPECT_FALSE(idle.longSilenceBegins(t(10min))) << "nothing is counted on";
  idle.asked(t(0s));
  idle.answered(1000, t(0s), t(0s));
  idle.asked(t(1s));
  EXPECT_FALSE(idle.longSilenceBegins(t(59s)));
  // 60 s after the last answer, though only 59 s after the open question.
  EXPECT_TRUE(idle.longSilenceBegins(t(60s)));
  EXPECT_FALSE(idle.longSilenceBegins(t(61s)));
  EXPECT_FALSE(idle.longSilenceBegins(t(10min)));
  EXPECT_EQ(idle.at(t(10min)), 601000U) << "counted on all the while";
  // Answers the question of 1 s, still the newest, so even this late it ends the silence and lets
  // the next one be told.
  idle.answered(0, t(1s), t(10min));
  // Asked within the pause limit, so the count is kept; without one no silence is told.
  idle.asked(t(10min + 1s));
  EXPECT_TRUE(idle.longSilenceBegins(t(11min)));
}

}  // namespace
}  // namespace bonko
