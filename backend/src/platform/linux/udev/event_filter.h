#pragma once

#include <string_view>

namespace bonko {

// The udev subsystem and device type that stand for a physical USB device (one
// per device, however many interfaces, partitions or input nodes it brings).
inline constexpr const char* kWatchedSubsystem = "usb";
inline constexpr const char* kWatchedDeviceType = "usb_device";

// Which udev events count as "a device was connected or removed".
//
// Only whole USB devices being added or removed: a USB stick, mouse, keyboard,
// headset, phone or hub each shows up as exactly one `usb`/`usb_device` node, so
// one plug gives one event. Everything else is left out on purpose:
//  - `change`, `bind`, `unbind`, `move`, `online`, `offline` actions: batteries,
//    backlight, network links, thermal zones and media polling send these all day,
//    and a driver binding follows the `add` of its device anyway;
//  - the per-interface `usb_interface` nodes and the children a device brings
//    (block, input, hidraw, sound, net...), which would repeat the same plug;
//  - Bluetooth, whose links come and go by themselves as paired devices doze and
//    wake.
bool countsAsDeviceChange(std::string_view action, std::string_view subsystem,
                          std::string_view deviceType);

}  // namespace bonko
