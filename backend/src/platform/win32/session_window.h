#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/presence.h"
#include "core/question_pace.h"

namespace bonko {

inline constexpr wchar_t kSessionWatchClassName[] = L"BonkoSessionWatch";

// What the session watch has heard.
struct SessionState {
  bool locked = false;        // the lock screen is up
  bool disconnected = false;  // another session has the console, or the remote link dropped
  std::uint32_t wakeCount = 0;
};

// Applies one window message (session change or power broadcast) to the state;
// false when the message is neither.
bool applySessionMessage(SessionState& state, UINT message, WPARAM wParam);

// The lock and connection state in WTSQuerySessionInformationW's WTSSessionInfoEx
// answer (a WTSINFOEXW); empty when the answer is not level 1 or too short.
std::optional<SessionState> sessionStateFromInfoEx(const void* data, std::size_t bytes);

// How the watch talks to the session; the system's by default, fakes in tests.
struct SessionWatchSystem {
  // The session's state now; empty when the system cannot say (then: unlocked).
  std::function<std::optional<SessionState>()> initialState;
  // Session-change notifications for the window; false when refused.
  std::function<bool(HWND)> subscribe;
  std::function<void(HWND)> unsubscribe;
};
SessionWatchSystem systemSessionWatch();

// A locked or inactive session, and waking from sleep, heard by a hidden window
// of its own: an ordinary top-level window (never shown), because the system
// broadcasts WM_POWERBROADCAST to top-level windows and skips message-only ones.
// The window belongs to the thread that creates it, whose message loop delivers
// its messages: create and ask it on the thread that runs Qt's event loop.
// Nothing here polls: current() reports what the window heard (and only while
// the system refuses the subscription does it ask again, once a second).
class Win32SessionWindow final : public PresenceSource {
 public:
  // Null when the window cannot be created.
  static std::unique_ptr<Win32SessionWindow> create(
      SessionWatchSystem system = systemSessionWatch(),
      QuestionPace::Now now = QuestionPace::Clock::now);
  ~Win32SessionWindow() override;
  Win32SessionWindow(const Win32SessionWindow&) = delete;
  Win32SessionWindow& operator=(const Win32SessionWindow&) = delete;

  HWND window() const { return window_.get(); }
  bool subscribed() const { return subscription_ != nullptr; }

  PresenceSignals current(const PresenceSwitches& wanted) override;

 private:
  struct ClassRegistration;
  struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
  };
  struct Subscription;

  Win32SessionWindow(std::unique_ptr<ClassRegistration> registration,
                     std::unique_ptr<SessionState> state, HWND window, SessionWatchSystem system,
                     QuestionPace::Now now);
  void subscribe();

  // Declared in the order they are made; they go in reverse: the subscription,
  // then the window, then the state it pointed at, then its class.
  std::unique_ptr<ClassRegistration> registration_;
  std::unique_ptr<SessionState> state_;
  std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer> window_;
  SessionWatchSystem system_;
  QuestionPace retryPace_;
  std::unique_ptr<Subscription> subscription_;
};

}  // namespace bonko
