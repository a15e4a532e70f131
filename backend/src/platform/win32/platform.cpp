#include "platform/platform.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "platform/win32/call_presence.h"
#include "platform/win32/device_watcher.h"
#include "platform/win32/do_not_disturb.h"
#include "platform/win32/idle_source.h"
#include "platform/win32/media_presence.h"
#include "platform/win32/presentation_presence.h"
#include "platform/win32/registry_autostart.h"
#include "platform/win32/session_window.h"
#include "platform/win32/store_files.h"

namespace bonko {

std::unique_ptr<IdleSource> makeIdleSource() {
  std::vector<std::unique_ptr<IdleSource>> candidates;
  candidates.push_back(makeWin32IdleSource());
  return std::make_unique<IdleSourceChooser>(std::move(candidates));
}

// Made on the thread that runs Qt's event loop: the session watch's window lives
// there and Qt's message pump delivers its messages.
std::unique_ptr<PresenceSource> makePresenceSource() {
  std::vector<std::unique_ptr<PresenceSource>> sources;
  sources.push_back(std::make_unique<Win32PresentationPresence>(systemPresentingQueries()));
  sources.push_back(
      std::make_unique<Win32CallPresence>(kMicrophoneConsentStore, ownConsentKeyName()));
  sources.push_back(std::make_unique<Win32MediaPresence>());
  // Without its window the rest still answers; the presence clock sees sleep
  // from its two clocks anyway.
  sources.push_back(Win32SessionWindow::create());
  return std::make_unique<PresenceSources>(std::move(sources));
}

std::unique_ptr<DoNotDisturbSource> makeDoNotDisturbSource() {
  return std::make_unique<Win32DoNotDisturb>(systemQuietQueries());
}

// GetTickCount64 counts on through sleep and hibernation; the unbiased interrupt
// time (100 ns units) leaves them out.
PresenceTime presenceTimeNow() {
  ULONGLONG unbiased = 0;
  QueryUnbiasedInterruptTime(&unbiased);
  return PresenceTime{.sinceBoot = std::chrono::milliseconds(GetTickCount64()),
                      .awake = std::chrono::milliseconds(unbiased / 10'000)};
}

std::unique_ptr<DeviceWatcher> makeDeviceWatcher() { return Win32DeviceWatcher::create(); }

std::unique_ptr<StoreFiles> makeStoreFiles(std::filesystem::path folder) {
  return std::make_unique<Win32StoreFiles>(std::move(folder));
}

// A path longer than the buffer is cut short (and the call says so by filling it
// to the end): asked again with a larger one.
std::filesystem::path runningProgramFile() {
  std::wstring file(MAX_PATH, L'\0');
  while (file.size() <= 32'768) {
    const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0) return {};
    if (length < file.size()) {
      file.resize(length);
      return file;
    }
    file.resize(file.size() * 2);
  }
  return {};
}

std::unique_ptr<Autostart> makeAutostart(AutostartProgram program) {
  return std::make_unique<RegistryAutostart>(RegistryAutostart::sessionKeys(), L"Bonko",
                                             std::move(program.executable));
}

// Windows always has a Direct3D device, if need be the system's software one,
// which the engine uses through ANGLE.
bool gpuDrawingAvailable() { return true; }

// The engine's sandbox works for every user, administrators included.
std::optional<std::string> engineSandboxUnavailable() { return std::nullopt; }

// "Show animations in Windows" (Accessibility, Visual effects) off; a call that
// fails asks for nothing.
bool desktopAsksForLessMotion() {
  BOOL animate = TRUE;
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0)) return false;
  return animate == FALSE;
}

// Windows' high-contrast themes reach the engine by themselves, followed while
// it runs: the page sees them as `forced-colors: active`.
bool desktopAsksForMoreContrast() { return false; }

// Windows has its own notification area; nothing to look for.
bool xembedTrayPresent() { return false; }

std::string sessionBusConnectionName() { return {}; }

// Ease of Access' "Show visual alerts for notifications" (SoundSentry).
bool desktopShowsSounds() {
  SOUNDSENTRYW sentry{};
  sentry.cbSize = sizeof(sentry);
  if (SystemParametersInfoW(SPI_GETSOUNDSENTRY, sizeof(sentry), &sentry, 0) == FALSE) return false;
  return (sentry.dwFlags & SSF_SOUNDSENTRYON) != 0;
}

// The tray icon's messages are Windows' notifications.
std::unique_ptr<DesktopNotifier> makeDesktopNotifier() { return nullptr; }

// A GUI program starts with no standard streams unless its caller gave it some
// (a status bar reading a pipe): those are kept; the others go to the console of
// the terminal it was started from, if there is one.
void useParentConsole() {
  const auto unset = [](DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  };
  const bool noOutput = unset(STD_OUTPUT_HANDLE);
  const bool noError = unset(STD_ERROR_HANDLE);
  if ((!noOutput && !noError) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  FILE* reopened = nullptr;
  if (noOutput && freopen_s(&reopened, "CONOUT$", "w", stdout) == 0) std::cout.clear();
  if (noError && freopen_s(&reopened, "CONOUT$", "w", stderr) == 0) std::cerr.clear();
}

bool endProcessNow(std::int64_t pid) {
  if (pid <= 0) return false;
  const std::unique_ptr<void, decltype(&CloseHandle)> process(
      OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)), &CloseHandle);
  return process && TerminateProcess(process.get(), 1) != 0;
}

}  // namespace bonko
