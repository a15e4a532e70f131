#include "platform/idle_source_chooser.h"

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

TEST(IdleSourceChooser, NoSourceMeansNoAnswer) {
  IdleSourceChooser chooser({});
  EXPECT_EQ(chooser.idleMilliseconds(), std::nullopt);
}

}  // namespace
}  // namespace bonko
