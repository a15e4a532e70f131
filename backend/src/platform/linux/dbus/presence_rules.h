#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The decisions behind the desktop's presence services, apart from the bus.

namespace bonko {

// GNOME's session manager: the inhibit flag for "do not mark the session idle".
inline constexpr std::uint32_t kGnomeInhibitIdle = 8;

// One entry of logind's ListInhibitors (the fields that matter here).
struct LogindInhibitor {
  std::string what;  // colon-separated: "sleep:idle:handle-lid-switch"
  std::string mode;  // "block" or "delay"
  std::uint32_t uid = 0;
};

// Whether the entry keeps the user's session from going idle: it blocks "idle"
// and belongs to the user. A daemon of another user (or root) holding the
// machine awake says nothing about whether this user is at the screen.
bool holdsOffIdle(const LogindInhibitor& inhibitor, std::uint32_t userUid);
bool anyHoldsOffIdle(std::span<const LogindInhibitor> inhibitors, std::uint32_t userUid);

// logind's view of the user's session: locked, or not the one on the screen
// (another user's, or a text console, took over the seat).
struct LogindSessionState {
  bool lockedHint = false;
  bool active = true;
};

bool sessionAway(const LogindSessionState& state);

// Sets the session property `name` if it is one of ours; false for any other.
bool applySessionProperty(LogindSessionState& state, std::string_view name, bool value);

// Whether a bus name is a media player's: `org.mpris.MediaPlayer2.` and a name
// of its own after it.
bool isMediaPlayerName(std::string_view busName);

// Whether a player's `PlaybackStatus` says it plays ("Playing"; not "Paused",
// "Stopped", nor anything a player should not have said).
bool meansPlaying(std::string_view playbackStatus);

// Whether a failed call means the peer cannot answer this question at all (no
// such service, object, interface or method), as opposed to failing this time.
bool meansNobodyAnswers(std::string_view errorName);

}  // namespace bonko
