#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "core/app_handle.h"
#include "core/command_handlers.h"
#include "core/do_not_disturb.h"
#include "core/durable_store.h"
#include "core/event_subscriptions.h"
#include "core/file_dialogs.h"
#include "core/presence.h"
#include "core/tray_control.h"
#include "core/window_control.h"
#include "core/working_hours.h"
#include "lib/visual_alerts.h"
#include "platform/autostart.h"

namespace bonko {

// The bodies of the page's commands, run on the main thread.
class BackendCommands final : public CommandHandlers {
 public:
  struct Options {
    // A start from the log-on entry stays in the tray: the page's request to show
    // the window at the end of its splash is ignored until the user has opened
    // the window once.
    bool startInTray = false;
    // The page's durable store, opened; without one the page keeps only its own copy.
    DurableStore* store = nullptr;
    // Where a line goes that says why start at login could not be read or switched.
    std::function<void(const std::string&)> logAutostart = [](const std::string&) {};
    // Where the visual alert's notifications go; none on a desktop without them.
    DesktopNotifier* notifier = nullptr;
    // What the desktop asks for now; nothing when unset.
    std::function<DesktopPreferences()> desktopPreferences;
    // The desktop's Do Not Disturb; none on a desktop without one.
    DoNotDisturbSource* doNotDisturb = nullptr;
    // The local wall clock, read afresh each time (a new time zone is seen at once);
    // without it the working hours never keep Bonko quiet.
    std::function<LocalMoment()> localNow;
    // Where a line goes each time the reason for keeping quiet changes.
    std::function<void(const std::string&)> logQuiet = [](const std::string&) {};
  };

  BackendCommands(AppHandle app, PresenceInputs presence, std::unique_ptr<Autostart> autostart,
                  WindowControl& window, FileDialogs& dialogs, EventSubscriptions& subscriptions,
                  Options options);

  void playSound(std::optional<std::string> name, ReplySink done) override;
  std::optional<std::string> nagPlayed() override;
  std::optional<std::string> stopSound() override;
  void showMainWindow() override;
  void setInterfaceSize(int percent) override;
  // The time since the user was last there: input, or presence the user left on
  // (a call, a presentation), or a locked screen or sleep, which start it over.
  // With it, what keeps Bonko quiet now (see `QuietState`).
  IdleReading idleTime() override;
  void setFeatureConfig(FeatureConfig config) override;
  std::optional<std::string> setSoundOutput(OutputSettings settings) override;
  std::vector<OutputDevice> outputDevices() override;
  void reportStatus(const PageStatus& status) override;
  DesktopPreferences desktopPreferences() override;
  std::variant<StoreLoad, std::string> loadStore() override;
  std::optional<std::string> storeValues(const StoreChanges& changes) override;
  std::uint64_t listen(const std::string& event) override;
  void unlisten(const std::string& event, std::uint64_t id) override;
  void openFileDialog(OpenDialogArgs args, ReplySink done) override;
  std::variant<bool, std::string> autostartEnabled() override;
  std::optional<std::string> setAutostart(bool enabled) override;

  // The user opened the window (from the tray): page requests count from now on.
  void userOpenedWindow() { showRequestsHeld_ = false; }
  // The page is gone while the user had the window closed: the page loaded in its
  // place asks to show the window at the end of its splash, which is not the user's
  // wish, so such requests wait for the user to open the window, as in the tray.
  void pageLostWhileHidden() { showRequestsHeld_ = true; }

  // The volume and the output a sound plays on now, for `--status`.
  SoundOutputStatus soundOutputStatus() const;

  // Whether the page's values fail to reach the disk.
  bool storageFailing() const { return !store_ || store_->isFailing(); }

  // The page's last report (all false and zero until its first).
  const PageStatus& pageStatus() const { return pageStatus_; }
  // Called after each report, for whoever waits on the page to take a request.
  void onStatusReported(std::function<void()> listener) { statusListener_ = std::move(listener); }

  // Set once the tray icon is built, which may come after the page's first
  // feature update: the icon then gets the tooltip that update chose.
  void attachTray(TrayControl* tray) {
    tray_ = tray;
    if (tray_ && !tooltip_.empty()) tray_->setTooltip(tooltip_);
    alerts_.attachTray(tray);
  }

  // Follows the desktop's Do Not Disturb for the detectors between the page's
  // polls, which stop while the page is paused.
  void refreshDetectorHold();

  // A detector's sound has just been asked for (on the main thread, whichever
  // thread the detector runs on).
  void detectorSounded(AlertCause cause) { alerts_.detectorSounded(cause); }

 private:
  AppHandle app_;
  AwayTime awayTime_;
  // Which presence the user left on; pushed with the detector settings.
  PresenceSwitches presenceSwitches_;
  std::unique_ptr<Autostart> autostart_;
  WindowControl& window_;
  FileDialogs& dialogs_;
  EventSubscriptions& subscriptions_;
  // The page's requests to show the window are ignored (see `Options`).
  bool showRequestsHeld_;
  DurableStore* store_;
  std::function<void(const std::string&)> logAutostart_;
  TrayControl* tray_ = nullptr;
  std::string_view tooltip_;
  PageStatus pageStatus_;
  std::function<void()> statusListener_;
  std::function<DesktopPreferences()> desktopPreferences_;
  // The user's volume and device as last pushed (full volume on the default until then).
  OutputSettings outputSettings_;
  // The away time last answered, which a nag that follows it says.
  std::uint64_t lastAwaySeconds_ = 0;
  VisualAlerts alerts_;
  DoNotDisturbSource* doNotDisturb_;
  std::function<LocalMoment()> localNow_;
  std::function<void(const std::string&)> logQuiet_;
  std::optional<WorkingHours> workingHours_;
  QuietReason lastQuietReason_ = QuietReason::None;

  bool doNotDisturbOn() const;
  QuietState quietNow();
};

}  // namespace bonko
