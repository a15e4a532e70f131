#pragma once

#include <QDBusConnection>
#include <memory>
#include <optional>
#include <string_view>

#include "core/idle_source.h"
#include "core/question_pace.h"

namespace bonko {

// Wayland compositors keep input to themselves; these desktops publish the idle
// time on the session bus instead. Both are asked without waiting (under load
// GNOME takes half a second or more to answer): until an answer comes they
// count on from the last one, so a slow answer never reads as input. Main
// thread only; `now` is their clock.

// GNOME: Mutter's core idle monitor (milliseconds).
std::unique_ptr<IdleSource> makeMutterIdleSource(QDBusConnection bus, QuestionPace::Now now);
std::unique_ptr<IdleSource> makeMutterIdleSource();

// KDE Plasma and others: the freedesktop screen saver's session idle time, in
// the unit of whoever serves it (see screenSaverIdleTimeUnit). A refusal (newer
// Plasma refuses on Wayland) is no answer.
std::unique_ptr<IdleSource> makeScreenSaverIdleSource(QDBusConnection bus, QuestionPace::Now now);
std::unique_ptr<IdleSource> makeScreenSaverIdleSource();

enum class IdleTimeUnit { Milliseconds, Seconds };

// The unit of GetSessionIdleTime's answer. The method was documented in seconds
// and most servers keep to that, but KDE's screen locker answers in
// milliseconds. It also holds KDE's own name (org.kde.screensaver) on the same
// connection, which is what `servedByKde` says; only when the bus could not be
// asked (nullopt) does the desktop's name decide (`desktops` is
// XDG_CURRENT_DESKTOP, a colon-separated list).
IdleTimeUnit screenSaverIdleTimeUnit(std::optional<bool> servedByKde, std::string_view desktops);

}  // namespace bonko
