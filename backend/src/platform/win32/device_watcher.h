#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/device_watcher.h"

namespace bonko {

inline constexpr wchar_t kUsbListenerClassName[] = L"BonkoUsbListener";

// The hidden window that hears of devices arriving and leaving. It is an ordinary
// top-level window (not a message-only one), so besides the notifications it
// registers for it also gets the DBT_DEVNODES_CHANGED that the system broadcasts to
// top-level windows. Everything here belongs to the creating thread: create it, and
// run its message loop, on one thread.
class Win32DeviceWatcher final : public DeviceWatcher {
 public:
  // Registers the window class and creates the window; null when the window cannot
  // be created (the class registration's result only shows there).
  static std::unique_ptr<Win32DeviceWatcher> create();
  ~Win32DeviceWatcher() override;

  HWND window() const { return window_; }

  // Hands the window what to call for each arrival, removal or device-tree change.
  // Until then such messages get default handling only.
  void attach(std::function<void()> onDeviceChange);

  // Device-interface notifications of every class; false when the system refused,
  // and the window then hears only the broadcasts.
  bool registerForDeviceNotifications();

  // Dispatches this thread's messages until WM_QUIT (or a failing GetMessageW,
  // whose reason it returns).
  std::string runMessageLoop();

  // attach, register, then the loop; a stop request posts WM_QUIT to this thread.
  std::string run(const std::function<void()>& onDeviceChange, std::stop_token stop) override;

 private:
  struct ClassRegistration;
  struct NotificationDeleter {
    void operator()(void* notification) const;
  };

  Win32DeviceWatcher(std::unique_ptr<ClassRegistration> registration, HWND window);

  std::unique_ptr<ClassRegistration> registration_;
  // The cell whose address sits in the window's GWLP_USERDATA slot.
  std::unique_ptr<std::function<void()>> onDeviceChange_;
  HWND window_;
  std::unique_ptr<void, NotificationDeleter> notification_;
};

// Whether a window message reports a device arrival, a removal, or a change in the
// device tree.
bool isDeviceTriggerMessage(UINT message, WPARAM wParam);

}  // namespace bonko
