#pragma once

#include <windows.h>
// Needs windows.h before it.
#include <shellapi.h>

#include <functional>
#include <optional>

#include "core/presence.h"
#include "core/question_pace.h"

namespace bonko {

// What the shell's notification state says about the screen: a presentation, or a
// full-screen program (a game, a video, a store app) in front.
PresenceSignals presenceFromNotificationState(QUERY_USER_NOTIFICATION_STATE state);

// Whether the system's execution state has the display held on. Bonko never asks
// for that itself, so it is always another program's doing: a player or a
// presentation keeping the screen awake.
bool displayHeldOn(EXECUTION_STATE state);

// The two system questions, each empty when the system would not answer.
struct PresentingQueries {
  std::function<std::optional<QUERY_USER_NOTIFICATION_STATE>()> notificationState;
  std::function<std::optional<EXECUTION_STATE>()> executionState;
};
PresentingQueries systemPresentingQueries();

// Presentations, full-screen programs and held-on displays, asked at most once a
// second and only while the user wants to be left alone during presentations.
// Both questions are cheap and answered by this process or the kernel, so they
// are asked on the caller's thread.
class Win32PresentationPresence final : public PresenceSource {
 public:
  explicit Win32PresentationPresence(PresentingQueries queries,
                                     QuestionPace::Now now = QuestionPace::Clock::now);

  PresenceSignals current(const PresenceSwitches& wanted) override;

 private:
  PresentingQueries queries_;
  QuestionPace pace_;
  PresenceSignals last_;
};

}  // namespace bonko
