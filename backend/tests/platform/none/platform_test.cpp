#include "platform/platform.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

// Without desktop services the program still answers the page: nobody is ever
// idle, nothing is present, no device, autostart or notifier can be had.
TEST(NoPlatform, ProvidesNothingAndTheUserReadsAsPresent) {
  EXPECT_EQ(makeIdleSource(), nullptr);
  EXPECT_EQ(makePresenceSource(), nullptr);
  EXPECT_EQ(makeDeviceWatcher(), nullptr);
  EXPECT_EQ(makeAutostart(AutostartProgram{}), nullptr);
  EXPECT_FALSE(xembedTrayPresent());
  // No desktop to ask, nor a notification service: the tray's messages serve.
  EXPECT_FALSE(desktopShowsSounds());
  EXPECT_EQ(makeDesktopNotifier(), nullptr);
  EXPECT_EQ(makeDoNotDisturbSource(), nullptr);

  AwayTime away(PresenceInputs{makeIdleSource(), makePresenceSource(), presenceTimeNow});
  EXPECT_EQ(away.seconds(PresenceSwitches{}), 0U);
  const PresenceTime now = presenceTimeNow();
  EXPECT_EQ(now.sinceBoot, now.awake);
}

}  // namespace
}  // namespace bonko
