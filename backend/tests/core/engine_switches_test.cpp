/*
 * Checks, as a table of command lines before and after, how one blink setting is merged into
 * switches the user may already have given.
 */
#include "core/engine_switches.h"

#include <gtest/gtest.h>

#include <string_view>

namespace bonko {
namespace {

struct SwitchCase {
  std::string_view flags;
  std::string_view withSetting;
};

TEST(EngineSwitches, BlinkSettingJoinsTheLastOfTheUsersOwn) {
  constexpr std::string_view kSetting = "preferredContrast=0";
  // The setting goes first in the list of the last matching switch, so a user's own
  // preferredContrast=1 still follows it; an empty list gets no comma. Without a match a new
  // switch is appended. A longer name, or the text inside another switch's value, is no match, and
  // existing blanks are kept: two trailing ones plus the separator make three.
  const SwitchCase cases[] = {
      {"", "--blink-settings=preferredContrast=0"},
      {"--log-level=3", "--log-level=3 --blink-settings=preferredContrast=0"},
      {"--blink-settings=a=1", "--blink-settings=preferredContrast=0,a=1"},
      {"--blink-settings=a=1,preferredContrast=1 --log-level=3",
       "--blink-settings=preferredContrast=0,a=1,preferredContrast=1 --log-level=3"},
      {"--blink-settings=a=1 --blink-settings=b=2",
       "--blink-settings=a=1 --blink-settings=preferredContrast=0,b=2"},
      {"-blink-settings=a=1", "-blink-settings=preferredContrast=0,a=1"},
      {"--blink-settings= --log-level=3", "--blink-settings=preferredContrast=0 --log-level=3"},
      {"--log-level=3 --blink-settings=", "--log-level=3 --blink-settings=preferredContrast=0"},
      {"--blink-settings-other=a=1",
       "--blink-settings-other=a=1 --blink-settings=preferredContrast=0"},
      {"--js-flags=--blink-settings=a=1",
       "--js-flags=--blink-settings=a=1 --blink-settings=preferredContrast=0"},
      {" --log-level=3  ", " --log-level=3   --blink-settings=preferredContrast=0"},
  };
  for (const auto& [flags, withSetting] : cases) {
    EXPECT_EQ(withBlinkSetting(flags, kSetting), withSetting) << flags;
  }
}

}  // namespace
}  // namespace bonko
