/*
 * Tests two text readers: one decides from a colon-separated list whether the desktop is KDE, the
 * other finds in KDE's settings text whether animations are off. Neither touches the environment
 * or a file, so each case is a plain string.
 */
#include "core/motion_setting.h"

#include <gtest/gtest.h>

#include <string>

namespace bonko {
namespace {

TEST(MotionSetting, KdeIsOneOfTheNamedDesktops) {
  // An entry must match whole and in capitals: "X-KDE" and "kde" do not count, while empty entries
  // around it do no harm.
  const std::pair<std::string_view, bool> cases[] = {
      {"KDE", true},   {"ubuntu:KDE", true}, {"KDE:GNOME", true}, {"GNOME", false},
      {"", false},     {"kde", false},       {"KDEx", false},     {"ubuntu:GNOME", false},
      {":KDE:", true}, {"X-KDE", false},
  };
  for (const auto& [desktops, isKde] : cases) {
    EXPECT_EQ(isKdeDesktop(desktops), isKde) << desktops;
  }
}

struct KdeCase {
  const char* text;
  // Empty means the text gives no usable factor, which differs from false, a factor other than
  // zero.
  std::optional<bool> off;
};

TEST(MotionSetting, KdeAnimationFactorZeroTurnsAnimationsOff) {
  // Only the plain [KDE] group counts, and the last of two entries wins: 1 and then 0 is off. The
  // whole value must be a number, so "0x" gives no answer.
  const KdeCase cases[] = {
      {"[KDE]\nAnimationDurationFactor=0\n", true},
      {"[KDE]\r\nAnimationDurationFactor=0\r\n", true},
      {"[KDE]\nAnimationDurationFactor = 0.0\n", true},
      {"[KDE]\nAnimationDurationFactor[$i]=0", true},
      {"[KDE]\nAnimationDurationFactor=0.5\n", false},
      {"[KDE]\nAnimationDurationFactor=1\n", false},
      {"[KDE]\nAnimationDurationFactor=2\n", false},
      {"[KDE]\nSingleClick=false\n", std::nullopt},
      {"", std::nullopt},
      {"[General]\nAnimationDurationFactor=0\n", std::nullopt},
      {"[KDE][Other]\nAnimationDurationFactor=0\n", std::nullopt},
      {"[KDE]\nAnimationDurationFactor=\n", std::nullopt},
      {"[KDE]\nAnimationDurationFactor=slow\n", std::nullopt},
      {"[KDE]\nAnimationDurationFactor=0x\n", std::nullopt},
      {"[General]\nColorScheme=Breeze\n\n[KDE]\nLookAndFeelPackage=org.kde.breeze\n"
       "AnimationDurationFactor=0\n[Icons]\nTheme=breeze\n",
       true},
      {"[KDE]\nAnimationDurationFactor=0\n[General]\nAnimationDurationFactor=1\n", true},
      {"[KDE]\nAnimationDurationFactor=1\nAnimationDurationFactor=0\n", true},
      {"# AnimationDurationFactor=0\n[KDE]\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kdeAnimationsOff(c.text), c.off);
  }
}

}  // namespace
}  // namespace bonko
