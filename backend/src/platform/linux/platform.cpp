#include "platform/platform.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "platform/linux/dbus/desktop_presence.h"
#include "platform/linux/dbus/idle_source.h"
#include "platform/linux/dbus/notifications.h"
#include "platform/linux/engine_sandbox.h"
#include "platform/linux/media_presence.h"
#include "platform/linux/pulse/call_presence.h"
#include "platform/linux/udev/device_watcher.h"
#include "platform/linux/wayland/idle_source.h"
#include "platform/linux/x11/fullscreen_presence.h"
#include "platform/linux/x11/idle_source.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/posix/store_files.h"

namespace bonko {
namespace {

bool isWaylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  if (type && std::string_view(type) == "wayland") return true;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display && *display;
}

std::chrono::milliseconds read(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::nanoseconds(ts.tv_nsec));
}

}  // namespace

std::unique_ptr<IdleSource> makeIdleSource() {
  std::vector<std::unique_ptr<IdleSource>> candidates;
  if (isWaylandSession()) {
    // Under Wayland the X server (XWayland) only sees input aimed at X clients,
    // so its counter would run on while the user types elsewhere: ask the
    // compositor first (its idle notification also honours idle inhibitors),
    // then the desktop's bus services.
    candidates.push_back(makeWaylandIdleSource());
    candidates.push_back(makeMutterIdleSource());
    candidates.push_back(makeScreenSaverIdleSource());
    candidates.push_back(makeX11IdleSource());
  } else {
    candidates.push_back(makeX11IdleSource());
    candidates.push_back(makeMutterIdleSource());
    candidates.push_back(makeScreenSaverIdleSource());
  }
  return std::make_unique<IdleSourceChooser>(std::move(candidates));
}

std::unique_ptr<PresenceSource> makePresenceSource() {
  std::vector<std::unique_ptr<PresenceSource>> sources;
  sources.push_back(makeDesktopPresenceSource());
  sources.push_back(makePulseCallPresenceSource());
  sources.push_back(makeMediaPresenceSource());
  sources.push_back(makeX11FullscreenPresenceSource());
  return std::make_unique<PresenceSources>(std::move(sources));
}

// CLOCK_MONOTONIC stops while the machine is suspended; CLOCK_BOOTTIME does not.
PresenceTime presenceTimeNow() {
  return PresenceTime{.sinceBoot = read(CLOCK_BOOTTIME), .awake = read(CLOCK_MONOTONIC)};
}

std::unique_ptr<DeviceWatcher> makeDeviceWatcher() { return makeUdevDeviceWatcher(); }

// The kernel's link has the name's bytes as they are; Qt's answer is decoded as
// UTF-8 and comes back empty for a name that is not.
std::filesystem::path runningProgramFile() { return programFileFromLink("/proc/self/exe"); }

std::unique_ptr<Autostart> makeAutostart(AutostartProgram program) {
  return std::make_unique<XdgAutostart>(xdgConfigHome(), std::move(program));
}

std::unique_ptr<StoreFiles> makeStoreFiles(std::filesystem::path folder) {
  return std::make_unique<PosixStoreFiles>(std::move(folder));
}

// A GPU this user may draw with shows up as a DRM render node they can open.
bool gpuDrawingAvailable() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD") &&
        ::access(entry.path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

// The sandbox refuses to start as root; root means a test machine or a
// container, where the sandbox is not available anyway.
std::optional<std::string> engineSandboxUnavailable() {
  std::ifstream file("/proc/self/uid_map");
  const std::string uidMap{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return engineSandboxRefusal(::geteuid(), uidMap);
}

// xembedTrayPresent(): x11/xembed_tray.cpp.

// sessionBusConnectionName(): dbus/session_bus.cpp.

// desktopShowsSounds(): desktop_settings.cpp.

// makeDoNotDisturbSource(): do_not_disturb.cpp.

std::unique_ptr<DesktopNotifier> makeDesktopNotifier() {
  return std::make_unique<FreedesktopNotifier>();
}

// A terminal's start has its standard streams already.
void useParentConsole() {}

bool endProcessNow(std::int64_t pid) {
  // SIGKILL ends a stopped process too.
  return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

}  // namespace bonko
