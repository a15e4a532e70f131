#include "platform/linux/udev/device_watcher.h"

#include <gtest/gtest.h>
#include <umockdev.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "running_watcher.h"

namespace bonko {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};
using Testbed = std::unique_ptr<UMockdevTestbed, GObjectUnref>;
using GString = std::unique_ptr<gchar, GFree>;

gchar* addUsbDevice(UMockdevTestbed* bed, const char* name, const char* devtype,
                    const char* parent = nullptr) {
  return umockdev_testbed_add_device(bed, "usb", name, parent,
                                     // attributes
                                     "idVendor", "0781", "idProduct", "5567", nullptr,
                                     // properties
                                     "DEVTYPE", devtype, nullptr);
}

class UdevDeviceWatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* preload = std::getenv("LD_PRELOAD");
    ASSERT_TRUE(preload && std::string_view(preload).find("umockdev") != std::string_view::npos)
        << "run this under umockdev-wrapper (ctest does)";
    bed.reset(umockdev_testbed_new());
  }
  Testbed bed;
};

TEST_F(UdevDeviceWatcherTest, AFakeUsbDevicePluggedAndUnpluggedIsReportedTwice) {
  auto watcher = makeUdevDeviceWatcher();
  ASSERT_NE(watcher, nullptr);
  RunningWatcher running(std::move(watcher));

  // The testbed announces a device it adds with an "add" uevent of its own.
  GString stick{addUsbDevice(bed.get(), "1-1", "usb_device")};
  EXPECT_EQ(running.waitForReports(1), 1);

  umockdev_testbed_uevent(bed.get(), stick.get(), "remove");
  umockdev_testbed_remove_device(bed.get(), stick.get());
  EXPECT_EQ(running.waitForReports(2), 2);
}

TEST_F(UdevDeviceWatcherTest, RoutineEventsAndChildNodesAreNotReported) {
  auto watcher = makeUdevDeviceWatcher();
  ASSERT_NE(watcher, nullptr);
  RunningWatcher running(std::move(watcher));

  GString mouse{addUsbDevice(bed.get(), "1-2", "usb_device")};
  ASSERT_EQ(running.waitForReports(1), 1);

  // What follows a plug, and what a laptop sends all day: none of it counts.
  GString mouseInterface{addUsbDevice(bed.get(), "1-2:1.0", "usb_interface", mouse.get())};
  umockdev_testbed_uevent(bed.get(), mouse.get(), "bind");
  umockdev_testbed_uevent(bed.get(), mouse.get(), "change");
  GString battery{umockdev_testbed_add_device(bed.get(), "power_supply", "BAT0", nullptr,
                                              "capacity", "80", nullptr, "POWER_SUPPLY_ONLINE", "1",
                                              nullptr)};
  umockdev_testbed_uevent(bed.get(), battery.get(), "change");
  // The testbed hands each event over before it returns, and the watcher reads all
  // that wait before it looks at the stop request: so the count after the stop
  // has weighed every event above.
  umockdev_testbed_uevent(bed.get(), mouse.get(), "remove");
  running.waitForReports(2);
  EXPECT_EQ(running.stopAndCount(), 2);
}

TEST_F(UdevDeviceWatcherTest, StopEndsTheRunAtOnce) {
  auto watcher = makeUdevDeviceWatcher();
  ASSERT_NE(watcher, nullptr);
  std::stop_source stop;
  stop.request_stop();
  watcher->run([] { FAIL() << "nothing was plugged"; }, stop.get_token());
}

}  // namespace
}  // namespace bonko
