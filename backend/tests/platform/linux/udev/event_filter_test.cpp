/*
 * Checks countsAsDeviceChange, which decides from a udev event's action, subsystem and device type
 * whether the event is reported. The rows of the table run as separate tests through one
 * parameterised body that compares the answer with the row's flag. Two rows expect true, an add
 * and a remove of a usb_device in the usb subsystem; the others depart from those in one or more
 * of the three strings.
 */
#include "platform/linux/udev/event_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace bonko {
namespace {

struct FilterCase {
  std::string name;
  const char* action;
  const char* subsystem;
  const char* deviceType;
  bool counts;
};

class UdevEventFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(UdevEventFilter, OnlyWholeUsbDevicesComingAndGoing) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(countsAsDeviceChange(c.action, c.subsystem, c.deviceType), c.counts);
}

// The lambda turns a row's name into the test's name, so it must be unique in this table and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UdevEventFilter,
    testing::Values(FilterCase{"UsbDeviceAdded", "add", "usb", "usb_device", true},
                    FilterCase{"UsbDeviceRemoved", "remove", "usb", "usb_device", true},
                    FilterCase{"UsbDeviceChanged", "change", "usb", "usb_device", false},
                    FilterCase{"UsbDriverBound", "bind", "usb", "usb_device", false},
                    FilterCase{"UsbDriverUnbound", "unbind", "usb", "usb_device", false},
                    FilterCase{"UsbInterfaceAdded", "add", "usb", "usb_interface", false},
                    FilterCase{"UsbWithoutType", "add", "usb", "", false},
                    FilterCase{"BlockDiskOfAStick", "add", "block", "disk", false},
                    FilterCase{"InputNodeOfAMouse", "add", "input", "", false},
                    FilterCase{"SoundCardOfAHeadset", "add", "sound", "", false},
                    FilterCase{"BatteryPolled", "change", "power_supply", "", false},
                    FilterCase{"NetworkLink", "add", "net", "", false},
                    FilterCase{"BluetoothLink", "add", "bluetooth", "link", false},
                    FilterCase{"NoAction", "", "usb", "usb_device", false}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

}  // namespace
}  // namespace bonko
