#pragma once

#include <string_view>

namespace bonko {

// The tray icon's tooltip follows the two detector switches as the page last sent
// them.
constexpr std::string_view trayTooltip(bool micEnabled, bool usbEnabled) {
  if (micEnabled && usbEnabled) return "Bonko! (Mic + USB Active)";
  if (micEnabled) return "Bonko! (Listening for Slaps)";
  if (usbEnabled) return "Bonko! (USB Watcher on)";
  return "Bonko! - Roasting productivity";
}

}  // namespace bonko
