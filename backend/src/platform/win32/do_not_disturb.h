#pragma once

#include <windows.h>
// Needs windows.h before it.
#include <shellapi.h>

#include <functional>
#include <optional>

#include "core/do_not_disturb.h"
#include "core/question_pace.h"

namespace bonko {

// Focus assist's profile as the shell publishes it (Windows 10 1803 and later,
// "Do not disturb" in Windows 11): 0 off, 1 priorities only, 2 alarms only.
using QuietHoursProfile = DWORD;

// The two readings of the system's Do Not Disturb, each empty when it cannot be
// had.
struct QuietQueries {
  // The shell's documented notification state: QUNS_QUIET_TIME is its quiet
  // hours.
  std::function<std::optional<QUERY_USER_NOTIFICATION_STATE>()> notificationState;
  // Focus assist's profile. Windows documents no interface for it; this is the
  // shell's own published state, which the system's notification code and other
  // programs read. Empty on a system without it (older Windows, Wine).
  std::function<std::optional<QuietHoursProfile>()> quietHoursProfile;
};
QuietQueries systemQuietQueries();

// Either reading saying quiet is enough; neither answering is off.
bool quietFrom(std::optional<QUERY_USER_NOTIFICATION_STATE> state,
               std::optional<QuietHoursProfile> profile);

// Asked on the caller's thread (both questions are answered by this process and
// the kernel, in microseconds), at most once a second: the system announces no
// change of either reading that a program can listen for through a documented
// interface.
class Win32DoNotDisturb final : public DoNotDisturbSource {
 public:
  explicit Win32DoNotDisturb(QuietQueries queries,
                             QuestionPace::Now now = QuestionPace::Clock::now);

  bool isOn() override;

 private:
  QuietQueries queries_;
  QuestionPace pace_;
  bool on_ = false;
};

}  // namespace bonko
