#include "platform/linux/dbus/idle_source.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

struct UnitCase {
  std::optional<bool> servedByKde;
  const char* desktops;
  IdleTimeUnit expected;
};

TEST(ScreenSaverIdleTimeUnit, KdesScreenLockerAnswersInMillisecondsOthersInSeconds) {
  const UnitCase cases[] = {
      // The bus knows who serves the name: the desktop's name does not matter.
      {true, "", IdleTimeUnit::Milliseconds},
      {true, "GNOME", IdleTimeUnit::Milliseconds},
      {false, "", IdleTimeUnit::Seconds},
      {false, "KDE", IdleTimeUnit::Seconds},
      // The bus could not say: the desktop's name decides.
      {std::nullopt, "KDE", IdleTimeUnit::Milliseconds},
      {std::nullopt, "openSUSE:KDE", IdleTimeUnit::Milliseconds},
      {std::nullopt, "KDE:", IdleTimeUnit::Milliseconds},
      {std::nullopt, "ubuntu:GNOME", IdleTimeUnit::Seconds},
      {std::nullopt, "KDEish:XFCE", IdleTimeUnit::Seconds},
      {std::nullopt, "", IdleTimeUnit::Seconds},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(screenSaverIdleTimeUnit(c.servedByKde, c.desktops), c.expected)
        << "servedByKde=" << (c.servedByKde ? (*c.servedByKde ? "yes" : "no") : "unknown")
        << " desktops=" << c.desktops;
  }
}

}  // namespace
}  // namespace bonko
