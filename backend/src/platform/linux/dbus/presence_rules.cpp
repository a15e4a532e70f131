#include "platform/linux/dbus/presence_rules.h"

#include <algorithm>
#include <array>

namespace bonko {

bool holdsOffIdle(const LogindInhibitor& inhibitor, std::uint32_t userUid) {
  if (inhibitor.mode != "block" || inhibitor.uid != userUid) return false;
  std::string_view rest = inhibitor.what;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    if (rest.substr(0, colon) == "idle") return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

bool anyHoldsOffIdle(std::span<const LogindInhibitor> inhibitors, std::uint32_t userUid) {
  return std::ranges::any_of(inhibitors, [userUid](const LogindInhibitor& inhibitor) {
    return holdsOffIdle(inhibitor, userUid);
  });
}

bool sessionAway(const LogindSessionState& state) { return state.lockedHint || !state.active; }

bool applySessionProperty(LogindSessionState& state, std::string_view name, bool value) {
  if (name == "LockedHint") {
    state.lockedHint = value;
  } else if (name == "Active") {
    state.active = value;
  } else {
    return false;
  }
  return true;
}

bool meansNobodyAnswers(std::string_view errorName) {
  static constexpr std::array<std::string_view, 6> kNobody = {
      "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.UnknownObject",  "org.freedesktop.DBus.Error.UnknownInterface",
      "org.freedesktop.DBus.Error.UnknownMethod",  "org.freedesktop.DBus.Error.UnknownProperty",
  };
  return std::ranges::find(kNobody, errorName) != kNobody.end();
}

bool isMediaPlayerName(std::string_view busName) {
  constexpr std::string_view kPrefix = "org.mpris.MediaPlayer2.";
  return busName.size() > kPrefix.size() && busName.starts_with(kPrefix);
}

bool meansPlaying(std::string_view playbackStatus) { return playbackStatus == "Playing"; }

}  // namespace bonko
