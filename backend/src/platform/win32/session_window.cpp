#include "platform/win32/session_window.h"

#include <wtsapi32.h>

#include <algorithm>
#include <cstring>

#include "platform/platform_log.h"
#include "platform/win32/system_message.h"

namespace bonko {
namespace {

// MinGW's wtsapi32.h stops before the extended session information; these follow
// the Windows SDK's WTSINFOEXW. Qt 6 runs on Windows 10 and later only, so the
// lock flags that Windows 7 reported the wrong way round do not matter here.
constexpr int kWtsSessionInfoEx = 25;
constexpr LONG kWtsSessionStateLock = 0;

struct WtsInfoExLevel1 {
  ULONG sessionId;
  WTS_CONNECTSTATE_CLASS sessionState;
  LONG sessionFlags;
  WCHAR winStationName[WINSTATIONNAME_LENGTH + 1];
  WCHAR userName[USERNAME_LENGTH + 1];
  WCHAR domainName[DOMAIN_LENGTH + 1];
  LARGE_INTEGER logonTime;
  LARGE_INTEGER connectTime;
  LARGE_INTEGER disconnectTime;
  LARGE_INTEGER lastInputTime;
  LARGE_INTEGER currentTime;
  DWORD incomingBytes;
  DWORD outgoingBytes;
  DWORD incomingFrames;
  DWORD outgoingFrames;
  DWORD incomingCompressedBytes;
  DWORD outgoingCompressedBytes;
};
struct WtsInfoEx {
  DWORD level;
  union {
    WtsInfoExLevel1 level1;
  } data;
};

#ifdef _WIN64
static_assert(offsetof(WtsInfoEx, data) + offsetof(WtsInfoExLevel1, sessionFlags) == 16);
static_assert(sizeof(WtsInfoEx) == 232);
#endif

struct WtsMemoryFree {
  void operator()(void* memory) const { WTSFreeMemory(memory); }
};

LRESULT CALLBACK sessionWatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // 0 until the source has put its state there, and again once it is going.
  if (auto* state = reinterpret_cast<SessionState*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    applySessionMessage(*state, message, wParam);
  }
  // Every message also gets the default handling, which grants any question.
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool applySessionMessage(SessionState& state, UINT message, WPARAM wParam) {
  if (message == WM_WTSSESSION_CHANGE) {
    switch (wParam) {
      case WTS_SESSION_LOCK:
        state.locked = true;
        break;
      case WTS_SESSION_UNLOCK:
        state.locked = false;
        break;
      // Fast user switching hands the console to another session; a remote
      // session can drop its link with the user gone. Either way nobody sits at
      // this session until it is connected again (and unlocked, if it was locked).
      case WTS_CONSOLE_DISCONNECT:
      case WTS_REMOTE_DISCONNECT:
        state.disconnected = true;
        break;
      case WTS_CONSOLE_CONNECT:
      case WTS_REMOTE_CONNECT:
        state.disconnected = false;
        break;
      default:
        break;
    }
    return true;
  }
  if (message == WM_POWERBROADCAST) {
    // Every resume sends the automatic one; a resume the user caused sends the
    // second one after it. Counting both only makes the count grow faster: the
    // presence clock looks at whether it changed.
    if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) ++state.wakeCount;
    return true;
  }
  return false;
}

std::optional<SessionState> sessionStateFromInfoEx(const void* data, std::size_t bytes) {
  constexpr std::size_t needed =
      offsetof(WtsInfoEx, data) + offsetof(WtsInfoExLevel1, sessionFlags) + sizeof(LONG);
  if (!data || bytes < needed) return std::nullopt;
  WtsInfoEx info{};
  std::memcpy(&info, data, std::min(bytes, sizeof(info)));
  if (info.level != 1) return std::nullopt;
  // An unknown lock state (all bits set) reads as unlocked.
  return SessionState{
      .locked = info.data.level1.sessionFlags == kWtsSessionStateLock,
      .disconnected = info.data.level1.sessionState == WTSDisconnected,
  };
}

SessionWatchSystem systemSessionWatch() {
  return SessionWatchSystem{
      .initialState = []() -> std::optional<SessionState> {
        LPWSTR buffer = nullptr;
        DWORD bytes = 0;
        if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION,
                                         static_cast<WTS_INFO_CLASS>(kWtsSessionInfoEx), &buffer,
                                         &bytes)) {
          return std::nullopt;
        }
        const std::unique_ptr<void, WtsMemoryFree> owned(buffer);
        return sessionStateFromInfoEx(buffer, bytes);
      },
      .subscribe =
          [](HWND window) {
            return WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION) != FALSE;
          },
      .unsubscribe = [](HWND window) { WTSUnRegisterSessionNotification(window); },
  };
}

// Unregisters the class only if this registration made it, and only after its
// window is gone. Another watch in the same process may have made it first.
struct Win32SessionWindow::ClassRegistration {
  ClassRegistration() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = sessionWatchProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kSessionWatchClassName;
    atom = RegisterClassExW(&windowClass);
  }
  ~ClassRegistration() {
    if (atom != 0) UnregisterClassW(kSessionWatchClassName, instance);
  }
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

  HINSTANCE instance = GetModuleHandleW(nullptr);
  ATOM atom = 0;
};

// Session-change notifications for the window while it lives.
struct Win32SessionWindow::Subscription {
  Subscription(HWND window, std::function<void(HWND)> unsubscribe)
      : window(window), unsubscribe(std::move(unsubscribe)) {}
  ~Subscription() {
    if (unsubscribe) unsubscribe(window);
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  HWND window;
  std::function<void(HWND)> unsubscribe;
};

std::unique_ptr<Win32SessionWindow> Win32SessionWindow::create(SessionWatchSystem system,
                                                               QuestionPace::Now now) {
  auto registration = std::make_unique<ClassRegistration>();
  // A zero-size top-level window with no parent and no owner, never shown.
  HWND window = CreateWindowExW(0, kSessionWatchClassName, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr,
                                registration->instance, nullptr);
  if (!window) {
    platformLog(LogLevel::Warning,
                "No session notifications: the listening window cannot be made: " +
                    systemMessage(GetLastError()));
    return nullptr;
  }
  return std::unique_ptr<Win32SessionWindow>(
      new Win32SessionWindow(std::move(registration), std::make_unique<SessionState>(), window,
                             std::move(system), std::move(now)));
}

Win32SessionWindow::Win32SessionWindow(std::unique_ptr<ClassRegistration> registration,
                                       std::unique_ptr<SessionState> state, HWND window,
                                       SessionWatchSystem system, QuestionPace::Now now)
    : registration_(std::move(registration)),
      state_(std::move(state)),
      window_(window),
      system_(std::move(system)),
      retryPace_(std::chrono::seconds(1), std::move(now)) {
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_.get()));
  (void)retryPace_.due();
  subscribe();
}

Win32SessionWindow::~Win32SessionWindow() {
  subscription_.reset();
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

void Win32SessionWindow::subscribe() {
  // Without notifications a lock seen once would never be seen to end: until the
  // subscription is taken, the session counts as unlocked.
  if (!system_.subscribe || !system_.subscribe(window_.get())) return;
  subscription_ = std::make_unique<Subscription>(window_.get(), system_.unsubscribe);
  // Read after subscribing, so a change in between arrives as a message afterwards
  // instead of falling between the reading and the first notification.
  const std::optional<SessionState> start =
      system_.initialState ? system_.initialState() : std::nullopt;
  state_->locked = start && start->locked;
  state_->disconnected = start && start->disconnected;
}

PresenceSignals Win32SessionWindow::current(const PresenceSwitches&) {
  // Early in a log-on the session service may not take subscriptions yet: ask
  // again, at most once a second, while the page asks.
  if (!subscription_ && retryPace_.due()) subscribe();
  return PresenceSignals{
      .screenLocked = state_->locked || state_->disconnected,
      .wakeCount = state_->wakeCount,
  };
}

}  // namespace bonko
