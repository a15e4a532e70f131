#include "platform/linux/udev/device_watcher.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/linux/udev/event_filter.h"
#include "platform/posix/file_descriptor.h"

namespace bonko {
namespace {

struct UdevUnref {
  void operator()(udev* handle) const { udev_unref(handle); }
};
struct MonitorUnref {
  void operator()(udev_monitor* handle) const { udev_monitor_unref(handle); }
};
struct DeviceUnref {
  void operator()(udev_device* handle) const { udev_device_unref(handle); }
};
using UdevPtr = std::unique_ptr<udev, UdevUnref>;
using MonitorPtr = std::unique_ptr<udev_monitor, MonitorUnref>;
using DevicePtr = std::unique_ptr<udev_device, DeviceUnref>;

std::string_view orEmpty(const char* text) { return text ? std::string_view(text) : ""; }

class UdevDeviceWatcher final : public DeviceWatcher {
 public:
  UdevDeviceWatcher(UdevPtr context, MonitorPtr monitor)
      : context_(std::move(context)),
        monitor_(std::move(monitor)),
        wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  bool ok() const { return wake_.get() >= 0; }

  std::string run(const std::function<void()>& onDeviceChange, std::stop_token stop) override {
    const int wakeFd = wake_.get();
    std::stop_callback wakeOnStop(stop, [wakeFd] {
      const std::uint64_t one = 1;
      (void)!::write(wakeFd, &one, sizeof one);
    });
    pollfd fds[] = {{udev_monitor_get_fd(monitor_.get()), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (!stop.stop_requested()) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return std::string("waiting for device events failed: ") + std::strerror(errno);
      }
      if (fds[1].revents != 0) continue;  // the loop condition sees the stop
      if ((fds[0].revents & (POLLHUP | POLLNVAL)) != 0) {
        return "the device event socket closed";
      }
      // POLLERR is the kernel saying the socket overflowed (a burst of device events)
      // and dropped some: the next receive clears it, and what is still queued is read.
      if ((fds[0].revents & (POLLIN | POLLERR)) == 0) continue;
      // The socket is non-blocking: read every event that is waiting.
      while (DevicePtr device{udev_monitor_receive_device(monitor_.get())}) {
        if (countsAsDeviceChange(orEmpty(udev_device_get_action(device.get())),
                                 orEmpty(udev_device_get_subsystem(device.get())),
                                 orEmpty(udev_device_get_devtype(device.get())))) {
          onDeviceChange();
        }
      }
    }
    return {};
  }

 private:
  UdevPtr context_;
  MonitorPtr monitor_;
  FileDescriptor wake_;
};

}  // namespace

std::unique_ptr<DeviceWatcher> makeUdevDeviceWatcher() {
  UdevPtr context{udev_new()};
  if (!context) return nullptr;
  MonitorPtr monitor{udev_monitor_new_from_netlink(context.get(), "udev")};
  if (!monitor) return nullptr;
  // Filtered in the kernel socket too, so routine events of other subsystems do
  // not even wake this thread.
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), kWatchedSubsystem,
                                                      kWatchedDeviceType) < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0) {
    return nullptr;
  }
  auto watcher = std::make_unique<UdevDeviceWatcher>(std::move(context), std::move(monitor));
  if (!watcher->ok()) return nullptr;
  return watcher;
}

}  // namespace bonko
