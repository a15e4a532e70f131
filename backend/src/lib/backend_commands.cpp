#include "lib/backend_commands.h"

#include <memory>

#include "core/tray_tooltip.h"
#include "core/utf8_path.h"

namespace bonko {

BackendCommands::BackendCommands(AppHandle app, PresenceInputs presence,
                                 std::unique_ptr<Autostart> autostart, WindowControl& window,
                                 FileDialogs& dialogs, EventSubscriptions& subscriptions,
                                 Options options)
    : app_(std::move(app)),
      awayTime_(std::move(presence)),
      autostart_(std::move(autostart)),
      window_(window),
      dialogs_(dialogs),
      subscriptions_(subscriptions),
      showRequestsHeld_(options.startInTray),
      store_(options.store),
      logAutostart_(std::move(options.logAutostart)),
      desktopPreferences_(std::move(options.desktopPreferences)),
      alerts_(options.notifier, window),
      doNotDisturb_(options.doNotDisturb),
      localNow_(std::move(options.localNow)),
      logQuiet_(std::move(options.logQuiet)) {}

void BackendCommands::playSound(std::optional<std::string> name, ReplySink done) {
  app_.plays().play(name, [done = std::move(done)](std::optional<std::string> error) {
    done(error ? CommandReply::failure(*error) : CommandReply::success(nullptr));
  });
}

std::optional<std::string> BackendCommands::nagPlayed() {
  // The page holds its nags itself; this is for a page that did not hear why.
  const QuietState quiet = quietNow();
  if (quiet.nagsHeld) {
    return std::string("No nag now: ") +
           (doNotDisturbOn() ? "the desktop's Do Not Disturb is on" : "outside the working hours");
  }
  alerts_.nag(lastAwaySeconds_);
  return std::nullopt;
}

std::optional<std::string> BackendCommands::stopSound() { return app_.plays().stop(); }

void BackendCommands::setInterfaceSize(int percent) { window_.setInterfaceSize(percent); }

void BackendCommands::showMainWindow() {
  if (showRequestsHeld_) return;
  bringForward(window_);
}

IdleReading BackendCommands::idleTime() {
  // The page asks once a second while it is not paused: its answers are what
  // tells the visual alert that the user is back.
  lastAwaySeconds_ = awayTime_.seconds(presenceSwitches_);
  alerts_.awayTimeAnswered(lastAwaySeconds_);
  IdleReading reading{.idleSeconds = lastAwaySeconds_, .quiet = quietNow()};
  if (reading.quiet.reason != lastQuietReason_) {
    lastQuietReason_ = reading.quiet.reason;
    const auto word = quietReasonWord(lastQuietReason_);
    logQuiet_(word.empty() ? std::string("Not quiet") : "Quiet: " + std::string(word));
  }
  return reading;
}

bool BackendCommands::doNotDisturbOn() const {
  return presenceSwitches_.quietInDoNotDisturb && doNotDisturb_ && doNotDisturb_->isOn();
}

QuietState BackendCommands::quietNow() {
  const bool outsideHours = localNow_ && outsideWorkingHours(workingHours_, localNow_());
  QuietState quiet = quietState(QuietInputs{
      .presence = awayTime_.presenceReason(),
      .doNotDisturb = doNotDisturbOn(),
      .outsideHours = outsideHours,
      .hoursStart = workingHours_ ? workingHoursStartText(*workingHours_) : std::string(),
  });
  app_.features().holdDetectors(quiet.detectorsHeld);
  return quiet;
}

void BackendCommands::refreshDetectorHold() { app_.features().holdDetectors(doNotDisturbOn()); }

void BackendCommands::setFeatureConfig(FeatureConfig config) {
  const bool micEnabled = config.micEnabled;
  const bool usbEnabled = config.usbEnabled;
  presenceSwitches_ = PresenceSwitches{.quietDuringCalls = config.quietDuringCalls,
                                       .quietDuringPresentations = config.quietDuringPresentations,
                                       .quietWhileMediaPlays = config.quietWhileMediaPlays,
                                       .quietInDoNotDisturb = config.quietInDoNotDisturb};
  workingHours_ = config.workingHours;
  refreshDetectorHold();
  alerts_.setEnabled(config.visualAlert);
  if (auto* loudness = app_.loudness()) loudness->setEven(config.evenLoudness);
  app_.features().update(std::move(config));
  // From the switches as received, not read back: a detector may not see them
  // yet, the tooltip should.
  tooltip_ = trayTooltip(micEnabled, usbEnabled);
  if (tray_) tray_->setTooltip(tooltip_);
}

std::optional<std::string> BackendCommands::setSoundOutput(OutputSettings settings) {
  if (auto error = app_.audio().send(OutputCommand{settings})) return error;
  outputSettings_ = std::move(settings);
  return std::nullopt;
}

std::vector<OutputDevice> BackendCommands::outputDevices() { return app_.outputs().snapshot(); }

SoundOutputStatus BackendCommands::soundOutputStatus() const {
  return {outputSettings_.volumePercent,
          outputInUseName(outputSettings_, app_.outputs().snapshot())};
}

void BackendCommands::reportStatus(const PageStatus& status) {
  pageStatus_ = status;
  if (status.isPaused) alerts_.userBack();
  if (statusListener_) statusListener_();
}

DesktopPreferences BackendCommands::desktopPreferences() {
  return desktopPreferences_ ? desktopPreferences_() : DesktopPreferences{};
}

std::variant<StoreLoad, std::string> BackendCommands::loadStore() {
  if (!store_) return std::string("There is no durable store in this run");
  if (const auto& error = store_->readError()) return "Cannot load the store: " + *error;
  return StoreLoad{store_->found(), store_->values()};
}

std::optional<std::string> BackendCommands::storeValues(const StoreChanges& changes) {
  if (!store_) return "There is no durable store in this run";
  if (auto error = store_->write(changes)) return "Not kept: " + *error;
  return std::nullopt;
}

std::uint64_t BackendCommands::listen(const std::string& event) {
  return subscriptions_.add(event);
}

void BackendCommands::unlisten(const std::string& event, std::uint64_t id) {
  subscriptions_.remove(event, id);
}

void BackendCommands::openFileDialog(OpenDialogArgs args, ReplySink done) {
  // The sink is shared: `chosen` may run later, or never when the dialog fails.
  auto sink = std::make_shared<ReplySink>(std::move(done));
  auto error = dialogs_.chooseFile(args, [app = app_, sink](std::optional<std::string> path) {
    // A chosen file is most likely to be added to the library and played soon:
    // measured now, in the background, its first play already has its gain.
    if (path) {
      if (auto* loudness = app.loudness()) loudness->measureSoon(pathFromUtf8(*path));
    }
    (*sink)(CommandReply::success(path ? nlohmann::json(*path) : nlohmann::json(nullptr)));
  });
  if (error) (*sink)(CommandReply::failure(*error));
}

std::variant<bool, std::string> BackendCommands::autostartEnabled() {
  if (!autostart_) return std::string("Starting at login is not available on this system");
  auto state = autostart_->isEnabled();
  if (const auto* error = std::get_if<std::string>(&state)) {
    logAutostart_("Could not read start at login: " + *error);
  }
  return state;
}

std::optional<std::string> BackendCommands::setAutostart(bool enabled) {
  if (!autostart_) return "Starting at login is not available on this system";
  auto error = autostart_->setEnabled(enabled);
  if (error) {
    logAutostart_(std::string("Could not turn ") + (enabled ? "on" : "off") +
                  " start at login: " + *error);
  }
  return error;
}

}  // namespace bonko
