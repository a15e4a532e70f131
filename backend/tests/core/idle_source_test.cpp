#include "core/idle_source.h"

#include <gtest/gtest.h>

#include "fakes/fake_idle_source.h"

namespace bonko {
namespace {

TEST(IdleSourceChooser, UsesTheFirstSourceThatAnswersAndSticksWithIt) {
  auto silent = std::make_unique<FakeIdleSource>(std::deque<std::optional<std::uint64_t>>{});
  auto working = std::make_unique<FakeIdleSource>(std::deque<std::optional<std::uint64_t>>{1500});
  auto* silentRaw = silent.get();
  auto* workingRaw = working.get();
  std::vector<std::unique_ptr<IdleSource>> candidates;
  candidates.push_back(nullptr);  // a source that could not be set up at all
  candidates.push_back(std::move(silent));
  candidates.push_back(std::move(working));
  IdleSourceChooser chooser(std::move(candidates));

  EXPECT_EQ(chooser.idleMilliseconds(), 1500U);
  EXPECT_EQ(chooser.idleMilliseconds(), 1500U);
  EXPECT_EQ(silentRaw->calls, 1);
  EXPECT_EQ(workingRaw->calls, 2);
}

TEST(IdleSourceChooser, FallsBackWhenThePreferredSourceStopsAnswering) {
  std::vector<std::unique_ptr<IdleSource>> candidates;
  candidates.push_back(
      std::make_unique<FakeIdleSource>(std::deque<std::optional<std::uint64_t>>{10, std::nullopt}));
  candidates.push_back(
      std::make_unique<FakeIdleSource>(std::deque<std::optional<std::uint64_t>>{20}));
  IdleSourceChooser chooser(std::move(candidates));
  EXPECT_EQ(chooser.idleMilliseconds(), 10U);
  EXPECT_EQ(chooser.idleMilliseconds(), 20U);
}

// A source asked without waiting, whose first answer is on its way until told.
class ComingIdleSource final : public IdleSource {
 public:
  std::optional<std::uint64_t> idleMilliseconds() override {
    ++calls;
    return answer;
  }
  bool answerComing() const override { return !answer && coming; }

  std::optional<std::uint64_t> answer;
  bool coming = true;
  int calls = 0;
};

TEST(IdleSourceChooser, WaitsForAPreferredSourceWhoseAnswerIsComing) {
  auto coming = std::make_unique<ComingIdleSource>();
  auto fallback = std::make_unique<FakeIdleSource>(std::deque<std::optional<std::uint64_t>>{70000});
  auto* comingRaw = coming.get();
  auto* fallbackRaw = fallback.get();
  std::vector<std::unique_ptr<IdleSource>> candidates;
  candidates.push_back(
      std::make_unique<FakeIdleSource>(std::deque<std::optional<std::uint64_t>>{std::nullopt}));
  candidates.push_back(std::move(coming));
  candidates.push_back(std::move(fallback));
  IdleSourceChooser chooser(std::move(candidates));

  EXPECT_EQ(chooser.idleMilliseconds(), std::nullopt);
  EXPECT_EQ(fallbackRaw->calls, 0) << "not asked while a source liked more is about to answer";
  comingRaw->answer = 1200;
  EXPECT_EQ(chooser.idleMilliseconds(), 1200U);
  EXPECT_EQ(chooser.idleMilliseconds(), 1200U);

  // Gone quiet with nothing coming (it refused): the next one answers.
  comingRaw->answer.reset();
  comingRaw->coming = false;
  EXPECT_EQ(chooser.idleMilliseconds(), 70000U);
  EXPECT_EQ(fallbackRaw->calls, 1);
}

TEST(IdleSourceChooser, NoSourceMeansNoAnswer) {
  IdleSourceChooser chooser({});
  EXPECT_EQ(chooser.idleMilliseconds(), std::nullopt);
}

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
