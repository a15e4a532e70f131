#include "platform/win32/device_watcher.h"

#include <dbt.h>

#include "platform/platform_log.h"
#include "platform/win32/system_message.h"

namespace bonko {
namespace {

LRESULT CALLBACK listenerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (isDeviceTriggerMessage(message, wParam)) {
    // 0 until the owner attaches its callback.
    auto* onDeviceChange =
        reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (onDeviceChange && *onDeviceChange) {
      // Nothing may unwind into the system's dispatcher.
      try {
        (*onDeviceChange)();
      } catch (...) {
      }
    }
  }
  // Every message, acted upon or not, also gets the default handling.
  return DefWindowProcW(window, message, wParam, lParam);
}

HINSTANCE moduleHandle() {
  // Null when the call fails, which the class and the window then accept as is.
  return GetModuleHandleW(nullptr);
}

}  // namespace

bool isDeviceTriggerMessage(UINT message, WPARAM wParam) {
  if (message != WM_DEVICECHANGE) return false;
  switch (wParam) {
    case DBT_DEVNODES_CHANGED:
    case DBT_DEVICEARRIVAL:
    case DBT_DEVICEREMOVECOMPLETE:
      return true;
    default:
      return false;
  }
}

// Unregisters the class only if this registration made it, and only after its
// window is gone.
struct Win32DeviceWatcher::ClassRegistration {
  ClassRegistration() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.style = 0;
    windowClass.lpfnWndProc = listenerWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kUsbListenerClassName;
    windowClass.hIconSm = nullptr;
    atom = RegisterClassExW(&windowClass);
  }
  ~ClassRegistration() {
    if (atom != 0) UnregisterClassW(kUsbListenerClassName, instance);
  }
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

  HINSTANCE instance = moduleHandle();
  ATOM atom = 0;
};

void Win32DeviceWatcher::NotificationDeleter::operator()(void* notification) const {
  UnregisterDeviceNotification(notification);
}

std::unique_ptr<Win32DeviceWatcher> Win32DeviceWatcher::create() {
  auto registration = std::make_unique<ClassRegistration>();
  // A zero-size top-level window with no parent and no owner, never shown.
  HWND window = CreateWindowExW(0, kUsbListenerClassName, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr,
                                registration->instance, nullptr);
  if (!window) {
    platformLog(LogLevel::Warning,
                "No USB device notifications: the listening window cannot be made: " +
                    systemMessage(GetLastError()));
    return nullptr;
  }
  return std::unique_ptr<Win32DeviceWatcher>(
      new Win32DeviceWatcher(std::move(registration), window));
}

Win32DeviceWatcher::Win32DeviceWatcher(std::unique_ptr<ClassRegistration> registration, HWND window)
    : registration_(std::move(registration)), window_(window) {}

Win32DeviceWatcher::~Win32DeviceWatcher() {
  notification_.reset();
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void Win32DeviceWatcher::attach(std::function<void()> onDeviceChange) {
  auto cell = std::make_unique<std::function<void()>>(std::move(onDeviceChange));
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cell.get()));
  // The window now points at the new cell; the old one may go.
  onDeviceChange_ = std::move(cell);
}

bool Win32DeviceWatcher::registerForDeviceNotifications() {
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof(filter);
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_reserved = 0;
  // The class GUID stays all zeros: ALL_INTERFACE_CLASSES makes the system ignore it.
  filter.dbcc_name[0] = L'\0';
  notification_.reset(RegisterDeviceNotificationW(
      window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES));
  return notification_ != nullptr;
}

std::string Win32DeviceWatcher::runMessageLoop() {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // 0 is WM_QUIT. -1 is a failure that would only repeat: retrying at once would
    // spin a core, so the watch ends and is made again later.
    if (got == 0) return {};
    if (got == -1)
      return "reading the device messages failed (error " + std::to_string(GetLastError()) + ")";
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::string Win32DeviceWatcher::run(const std::function<void()>& onDeviceChange,
                                    std::stop_token stop) {
  attach(onDeviceChange);
  (void)registerForDeviceNotifications();  // without it, the broadcasts still come
  const DWORD thread = GetCurrentThreadId();
  std::stop_callback quitOnStop(stop, [thread] { PostThreadMessageW(thread, WM_QUIT, 0, 0); });
  return runMessageLoop();
}

}  // namespace bonko
