#include "core/page_life.h"

#include <gtest/gtest.h>

#include <vector>

namespace bonko {
namespace {

using namespace std::chrono_literals;
using Verdict = PageLife::Verdict;

const PageLife::Moment kStart{};

// Ticks every 5 s from `from` to `to`, the page polling as `polls` says; the
// verdicts in order.
std::vector<Verdict> tick(PageLife& life, PageLife::Clock::duration from,
                          PageLife::Clock::duration to, bool paused, bool polls) {
  std::vector<Verdict> verdicts;
  for (auto at = from; at <= to; at += 5s) {
    if (polls) life.polled(kStart + at);
    verdicts.push_back(life.check(kStart + at, paused));
  }
  return verdicts;
}

TEST(PageLife, APageThatStopsPollingIsHungOnceItHasBeenQuietTooLong) {
  PageLife life;
  life.loaded(kStart);
  EXPECT_EQ(tick(life, 5s, 30s, false, true), std::vector<Verdict>(6, Verdict::Fine));
  // From 30 s on nothing: probed, then given up 15 s after its last poll.
  EXPECT_EQ(tick(life, 35s, 50s, false, false),
            (std::vector<Verdict>{Verdict::Probe, Verdict::Probe, Verdict::Probe, Verdict::Hung}));
}

TEST(PageLife, APausedPageNeedsOnlyToAnswerItsProbes) {
  PageLife life;
  life.loaded(kStart);
  life.reported(kStart + 1s);  // paused
  for (auto at = 5s; at <= 60s; at += 5s) {
    EXPECT_NE(life.check(kStart + at, true), Verdict::Hung) << at.count();
    life.heard(kStart + at + 1s);  // the probe's answer
  }
  // Its scripts stopped: no answer any more.
  EXPECT_EQ(tick(life, 65s, 80s, true, false).back(), Verdict::Hung);
}

TEST(PageLife, AResumedPageIsGivenItsFirstPollsBeforeItIsJudged) {
  PageLife life;
  life.loaded(kStart);
  for (auto at = 5s; at <= 60s; at += 5s) {
    life.check(kStart + at, true);
    life.heard(kStart + at);
  }
  life.reported(kStart + 61s);  // the pause ended
  EXPECT_EQ(life.check(kStart + 65s, false), Verdict::Fine);
}

TEST(PageLife, TimeThisProgramDidNotRunIsNotHeldAgainstThePage) {
  PageLife life;
  life.loaded(kStart);
  life.polled(kStart + 4s);
  EXPECT_EQ(life.check(kStart + 5s, false), Verdict::Fine);
  // The machine slept for an hour between two ticks.
  EXPECT_EQ(life.check(kStart + 1h, false), Verdict::Fine);
  // Awake again, the page's silence counts from now.
  EXPECT_EQ(tick(life, 1h + 5s, 1h + 20s, false, false),
            (std::vector<Verdict>{Verdict::Probe, Verdict::Probe, Verdict::Probe, Verdict::Hung}));
}

TEST(PageLife, APageThatKeepsDyingIsLoadedAgainLessAndLessOften) {
  PageLife life;
  PageLife::Moment now = kStart;
  std::vector<std::chrono::milliseconds> delays;
  for (int death = 0; death < 9; ++death) {
    life.loaded(now);
    EXPECT_TRUE(life.running());
    now += 2s;
    delays.push_back(life.lost(now));
    EXPECT_FALSE(life.running());
    EXPECT_EQ(life.check(now + 30s, false), Verdict::Fine)
        << "a page that is not there is not judged";
    now += delays.back();
  }
  EXPECT_EQ(delays,
            (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
  // One that then lived for a while starts over.
  life.loaded(now);
  EXPECT_EQ(life.lost(now + 10min), 1s);
}

}  // namespace
}  // namespace bonko
