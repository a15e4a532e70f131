#include "platform/win32/presentation_presence.h"

#include <powrprof.h>

namespace bonko {

PresenceSignals presenceFromNotificationState(QUERY_USER_NOTIFICATION_STATE state) {
  PresenceSignals presence;
  switch (state) {
    // The user turned on presentation settings: they are in front of an audience.
    case QUNS_PRESENTATION_MODE:
      presence.idleInhibited = true;
      break;
    // A full-screen window has the screen: a video, a slide show, a game, or a
    // full-screen store app. The user watches without touching anything.
    case QUNS_BUSY:
    case QUNS_RUNNING_D3D_FULL_SCREEN:
    case QUNS_APP:
      presence.fullscreenFocused = true;
      break;
    // The ordinary desktop. Quiet time is the first hour after a first log-on or
    // an install, which says nothing about the user being there. "Not present" is
    // a screen saver, a locked screen or another user's session: the user is away,
    // and the lock itself is reported by the session watch.
    case QUNS_ACCEPTS_NOTIFICATIONS:
    case QUNS_QUIET_TIME:
    case QUNS_NOT_PRESENT:
    default:
      break;
  }
  return presence;
}

bool displayHeldOn(EXECUTION_STATE state) { return (state & ES_DISPLAY_REQUIRED) != 0; }

PresentingQueries systemPresentingQueries() {
  return PresentingQueries{
      .notificationState = []() -> std::optional<QUERY_USER_NOTIFICATION_STATE> {
        QUERY_USER_NOTIFICATION_STATE state{};
        if (FAILED(SHQueryUserNotificationState(&state))) return std::nullopt;
        return state;
      },
      .executionState = []() -> std::optional<EXECUTION_STATE> {
        // The whole system's state, every program's requests together.
        ULONG state = 0;
        if (CallNtPowerInformation(SystemExecutionState, nullptr, 0, &state, sizeof(state)) != 0) {
          return std::nullopt;
        }
        return static_cast<EXECUTION_STATE>(state);
      },
  };
}

Win32PresentationPresence::Win32PresentationPresence(PresentingQueries queries,
                                                     QuestionPace::Now now)
    : queries_(std::move(queries)), pace_(std::chrono::seconds(1), std::move(now)) {}

PresenceSignals Win32PresentationPresence::current(const PresenceSwitches& wanted) {
  if (!wanted.quietDuringPresentations) {
    pace_.forget();
    last_ = {};
    return last_;
  }
  if (!pace_.due()) return last_;

  PresenceSignals now;
  if (queries_.notificationState) {
    if (const auto state = queries_.notificationState())
      now = presenceFromNotificationState(*state);
  }
  if (queries_.executionState) {
    if (const auto state = queries_.executionState(); state && displayHeldOn(*state)) {
      now.idleInhibited = true;
    }
  }
  last_ = now;
  return last_;
}

}  // namespace bonko
