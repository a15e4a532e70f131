/*
 * Drives a VisualAlert through short stories and checks the step it returns after each event. A
 * story's events run in order on one alert, so each expected step depends on the events before it.
 * The helpers wrap the alert's calls so that a table row reads as an event with its expected
 * notice and attention. A second test checks the words an alert shows for a cause and an away
 * time.
 */
#include "core/visual_alert.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bonko {
namespace {

using Notice = AlertStep::Notice;

struct Event {
  const char* what;
  std::function<AlertStep(VisualAlert&)> apply;
  AlertStep expected;
};

Event on() {
  // The empty braces expect a default AlertStep: switching on must raise nothing by itself.
  return {"on", [](VisualAlert& a) { return a.setEnabled(true); }, {}};
}
Event step(const char* what, std::function<AlertStep(VisualAlert&)> apply, Notice notice,
           bool attention) {
  return {what, std::move(apply), {.notice = notice, .attention = attention}};
}
AlertStep nag(VisualAlert& a) { return a.raise(AlertCause::Nag); }
AlertStep slap(VisualAlert& a) { return a.raise(AlertCause::Slap); }
AlertStep away(VisualAlert& a) { return a.awayTimeAnswered(7); }
// Zero means the user is back even when no away time was answered before it: several stories go
// straight from the nag to this and expect the notice withdrawn.
AlertStep back(VisualAlert& a) { return a.awayTimeAnswered(0); }
AlertStep paused(VisualAlert& a) { return a.userBack(); }
AlertStep off(VisualAlert& a) { return a.setEnabled(false); }

struct Story {
  const char* name;
  std::vector<Event> events;
};

TEST(VisualAlert, ShowsReplacesAndWithdrawsAsTheUserComesAndGoes) {
  // The last value of a step is the attention state after the event, not a change to it, so a Keep
  // can carry true. In the second story 10 is above 7 and keeps the notice, 1 is below 10 and
  // withdraws it, and 2 finds nothing left to withdraw.
  const Story stories[] = {
      {"a nag shows and asks for attention until the user is back",
       {on(), step("nag", nag, Notice::Show, true), step("away", away, Notice::Keep, true),
        step("back", back, Notice::Withdraw, false), step("back", back, Notice::Keep, false)}},
      {"an away time below the one before is the user back, though none read 0",
       {on(), step("away", away, Notice::Keep, false), step("nag", nag, Notice::Show, true),
        step(
            "away 10", [](VisualAlert& a) { return a.awayTimeAnswered(10); }, Notice::Keep, true),
        step(
            "away 1", [](VisualAlert& a) { return a.awayTimeAnswered(1); }, Notice::Withdraw,
            false),
        step(
            "away 2", [](VisualAlert& a) { return a.awayTimeAnswered(2); }, Notice::Keep, false)}},
      {"a repeat nag replaces the notice",
       {on(), step("nag", nag, Notice::Show, true), step("nag", nag, Notice::Show, true),
        step("back", back, Notice::Withdraw, false)}},
      {"a pause is the user back",
       {on(), step("nag", nag, Notice::Show, true),
        step("pause", paused, Notice::Withdraw, false)}},
      {"switched off: nothing is raised",
       {step("nag", nag, Notice::Keep, false), step("slap", slap, Notice::Keep, false),
        step("back", back, Notice::Keep, false)}},
      {"switching off withdraws what is out",
       {on(), step("nag", nag, Notice::Show, true), step("off", off, Notice::Withdraw, false),
        step("off", off, Notice::Keep, false), step("back", back, Notice::Keep, false)}},
      {"a detector's notice is not withdrawn by a user who was there",
       {on(), step("slap", slap, Notice::Show, false), step("back", back, Notice::Keep, false),
        step("pause", paused, Notice::Keep, false), step("off", off, Notice::Withdraw, false)}},
      {"a detector's notice replacing a nag's goes when the user is back",
       {on(), step("nag", nag, Notice::Show, true), step("slap", slap, Notice::Show, true),
        step("back", back, Notice::Withdraw, false)}},
      {"a nag replacing a detector's notice asks for attention",
       {on(), step("slap", slap, Notice::Show, false), step("nag", nag, Notice::Show, true),
        step("back", back, Notice::Withdraw, false)}},
  };
  for (const auto& story : stories) {
    SCOPED_TRACE(story.name);
    // A new alert for each story keeps rows independent. It starts switched off, which the story
    // without on() relies on.
    VisualAlert alert;
    for (const auto& event : story.events) {
      SCOPED_TRACE(event.what);
      EXPECT_EQ(event.apply(alert), event.expected);
    }
  }
}

TEST(VisualAlert, TheNagSaysHowLongTheUserHasBeenAway) {
  // Word for word what the page's live region says for the same nag.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "Idle for 0 seconds"},
      {1, "Idle for 1 second"},
      {10, "Idle for 10 seconds"},
      {60, "Idle for 1 minute"},
      {90, "Idle for 1 minute 30 seconds"},
      {180, "Idle for 3 minutes"},
      {3600, "Idle for 1 hour"},
      {3900, "Idle for 1 hour 5 minutes"},
      {7261, "Idle for 2 hours 1 minute 1 second"},
      {360'000, "Idle for 100 hours"},
  };
  for (const auto& [seconds, body] : cases) {
    // Units that are zero are left out, except that 0 still says seconds, and hours are the
    // largest unit. So 7261 is 2 x 3600 + 60 + 1, and 360000 stays 100 hours instead of turning
    // into days.
    const AlertText text = alertText(AlertCause::Nag, seconds);
    EXPECT_EQ(text.title, "Bonko");
    EXPECT_EQ(text.body, body);
    EXPECT_TRUE(text.untilWithdrawn);
  }
  EXPECT_FALSE(alertText(AlertCause::Slap, 0).untilWithdrawn);
  EXPECT_NE(alertText(AlertCause::Slap, 0).body, alertText(AlertCause::Device, 0).body);
}

}  // namespace
}  // namespace bonko
