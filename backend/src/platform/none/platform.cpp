#include "platform/platform.h"

#include <chrono>

#include "platform/posix/store_files.h"

namespace bonko {

// A platform with no desktop services: the program runs, plays and answers the
// page, but sees no input (the user always reads as present), no presence, no
// devices, and cannot start with the session. For tests and as the first step
// of a port.

std::unique_ptr<IdleSource> makeIdleSource() { return nullptr; }

std::unique_ptr<PresenceSource> makePresenceSource() { return nullptr; }

std::unique_ptr<DoNotDisturbSource> makeDoNotDisturbSource() { return nullptr; }

// One clock for both: without a way to tell, no time counts as asleep.
PresenceTime presenceTimeNow() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return PresenceTime{.sinceBoot = now, .awake = now};
}

std::unique_ptr<DeviceWatcher> makeDeviceWatcher() { return nullptr; }

// Nothing here needs it: there is no autostart.
std::filesystem::path runningProgramFile() { return {}; }

std::unique_ptr<Autostart> makeAutostart(AutostartProgram /*program*/) { return nullptr; }

std::unique_ptr<StoreFiles> makeStoreFiles(std::filesystem::path folder) {
  return std::make_unique<PosixStoreFiles>(std::move(folder));
}

bool gpuDrawingAvailable() { return false; }

// Assumed to work: where it cannot (as root in a container), the engine's own
// QTWEBENGINE_DISABLE_SANDBOX=1 says so.
std::optional<std::string> engineSandboxUnavailable() { return std::nullopt; }

// No desktop to ask.
bool desktopAsksForLessMotion() { return false; }

// No desktop to ask.
bool desktopAsksForMoreContrast() { return false; }

bool xembedTrayPresent() { return false; }

std::string sessionBusConnectionName() { return {}; }

// No desktop to ask.
bool desktopShowsSounds() { return false; }

std::unique_ptr<DesktopNotifier> makeDesktopNotifier() { return nullptr; }

// A terminal's start has its standard streams already.
void useParentConsole() {}

// No process control without a platform.
bool endProcessNow(std::int64_t /*pid*/) { return false; }

}  // namespace bonko
