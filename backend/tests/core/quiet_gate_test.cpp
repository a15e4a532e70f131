/*
 * Checks quietState, which turns the presence, Do Not Disturb and the hours into one named reason
 * plus flags for what is held. The reason goes to a presence first, then Do Not Disturb, then the
 * hours, but the flags add up over all inputs.
 */
#include "core/quiet_gate.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

struct GateCase {
  const char* what;
  QuietInputs inputs;
  QuietState expected;
};

TEST(QuietGate, OneReasonAndWhatItHolds) {
  using R = QuietReason;
  // quietUntil is filled only when the hours are the reason: with Do Not Disturb on as well,
  // "09:00" is left out. Only Do Not Disturb holds the detectors.
  const GateCase cases[] = {
      {"nothing", {}, {}},
      {"Do Not Disturb",
       {.doNotDisturb = true},
       {.reason = R::DoNotDisturb, .nagsHeld = true, .detectorsHeld = true}},
      {"outside the hours",
       {.outsideHours = true, .hoursStart = "09:00"},
       {.reason = R::Hours, .nagsHeld = true, .quietUntil = "09:00"}},
      {"inside the hours", {.hoursStart = "09:00"}, {}},
      {"Do Not Disturb outside the hours",
       {.doNotDisturb = true, .outsideHours = true, .hoursStart = "09:00"},
       {.reason = R::DoNotDisturb, .nagsHeld = true, .detectorsHeld = true}},
      // A presence holds the away time at 0, so it is what explains the clock;
      // what it holds besides still holds.
      {"a call", {.presence = R::Call}, {.reason = R::Call}},
      {"a call in Do Not Disturb",
       {.presence = R::Call, .doNotDisturb = true},
       {.reason = R::Call, .nagsHeld = true, .detectorsHeld = true}},
      {"locked outside the hours",
       {.presence = R::Locked, .outsideHours = true, .hoursStart = "09:00"},
       {.reason = R::Locked, .nagsHeld = true}},
  };
  for (const GateCase& c : cases) EXPECT_EQ(quietState(c.inputs), c.expected) << c.what;
}

}  // namespace
}  // namespace bonko
