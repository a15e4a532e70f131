#include "core/tray_tooltip.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

TEST(TrayTooltip, OneTextPerCombinationOfTheSwitches) {
  struct Case {
    bool mic;
    bool usb;
    std::string_view text;
  };
  const Case cases[] = {
      {false, false, "Bonko! - Roasting productivity"},
      {false, true, "Bonko! (USB Watcher on)"},
      {true, false, "Bonko! (Listening for Slaps)"},
      {true, true, "Bonko! (Mic + USB Active)"},
  };
  for (const auto& c : cases) EXPECT_EQ(trayTooltip(c.mic, c.usb), c.text) << c.mic << c.usb;
}

}  // namespace
}  // namespace bonko
