#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/desktop_notifier.h"
#include "core/do_not_disturb.h"
#include "core/idle_source.h"
#include "core/presence.h"
#include "core/store_files.h"
#include "core/working_hours.h"
#include "platform/autostart.h"
#include "platform/device_watcher.h"

namespace bonko {

// What each platform provides. Every platform folder (linux/, win32/, none/)
// defines all of these, in its platform.cpp unless that says where; CMake builds
// exactly one platform.

// The input idle sources this build knows for the running session, best first.
std::unique_ptr<IdleSource> makeIdleSource();

// The presence sources this build knows for the running session, as one. Made on
// the thread that runs the event loop: some answer from its messages.
std::unique_ptr<PresenceSource> makePresenceSource();

// The desktop's Do Not Disturb, followed through its change notification; null
// where the platform has none. Made and asked on the thread that runs the event
// loop.
std::unique_ptr<DoNotDisturbSource> makeDoNotDisturbSource();

// Now, on the two clocks the presence clock compares.
PresenceTime presenceTimeNow();

// Now on the local wall clock, in the time zone the system has at this moment
// (posix/local_time.cpp, win32/local_time.cpp). Main thread only.
LocalMoment localMomentNow();

// The device watcher, set up and listening; null when it cannot be set up, and
// the program then runs without the USB sentinel.
std::unique_ptr<DeviceWatcher> makeDeviceWatcher();

// The running program's file, absolute, named as the system names it (bytes on
// Linux, where a name need not be UTF-8); empty when it cannot be told.
std::filesystem::path runningProgramFile();

// Starting the program with the user's session; null where nothing can.
std::unique_ptr<Autostart> makeAutostart(AutostartProgram program);

// The files of the page's durable store, in `folder` (made when first written).
std::unique_ptr<StoreFiles> makeStoreFiles(std::filesystem::path folder);

// Whether a GPU this user may draw with is there; without one the page is drawn
// in plain software.
bool gpuDrawingAvailable();

// Whether the user has asked the desktop for less motion (its animations off):
// the page is then drawn as for `prefers-reduced-motion: reduce`. Read once, at
// start, before any thread of the program's own.
bool desktopAsksForLessMotion();

// Whether the user has asked the desktop for more contrast where the engine
// would not hear it by itself: the page is then drawn as for
// `prefers-contrast: more`. Read once, at start, before any thread of the
// program's own.
bool desktopAsksForMoreContrast();

// Why the engine's sandbox cannot start for this process, so that the engine
// must run without it; nothing when it can.
std::optional<std::string> engineSandboxUnavailable();

// For a start that only prints (`--status`, `--help`) from a terminal: where the
// program, a GUI program, has no standard output of its own (Windows), use the
// terminal's it was started from, unless the output already goes somewhere.
void useParentConsole();

// Whether an old-style (XEmbed) tray owns the tray selection of the default X
// screen, which Qt's tray icon can use without D-Bus. False without an X display.
bool xembedTrayPresent();

// Ends another process of this user's at once (the web engine's renderer when it
// hangs). False when it cannot be ended from here.
bool endProcessNow(std::int64_t pid);

// Whether the desktop asks programs to show their sounds too (GNOME's visual
// bell, Windows' SoundSentry): the "Visual alert" switch's default.
bool desktopShowsSounds();

// The desktop's notifications. Null where the platform has no service of its
// own: the tray icon's messages are used instead. Main thread only.
std::unique_ptr<DesktopNotifier> makeDesktopNotifier();

// The name of the Qt D-Bus connection to the session bus to use now: Qt's own,
// or the one that replaced it after the bus daemon restarted. Empty where this
// platform keeps no session bus: Qt's own is then the one.
std::string sessionBusConnectionName();

}  // namespace bonko
