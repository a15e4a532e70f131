#include "lib/app_shell.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <optional>

#include "audio/ffmpeg_sound.h"
#include "audio/loudness_meter.h"
#include "audio/microphone_thread.h"
#include "audio/playback_thread.h"
#include "core/interface_size.h"
#include "devices/usb_sentinel.h"
#include "lib/console_lines.h"
#include "lib/setup_hook.h"
#include "platform/platform.h"
#include "shell/page_events.h"
#include "shell/web_profile.h"

namespace bonko {
namespace {

Q_LOGGING_CATEGORY(lcStore, "bonko.store")
Q_LOGGING_CATEGORY(lcAutostart, "bonko.autostart")
Q_LOGGING_CATEGORY(lcSound, "bonko.sound")
Q_LOGGING_CATEGORY(lcPresence, "bonko.presence")

// In the same data folder as the web profile, beside its `webengine` folder.
std::unique_ptr<StoreFiles> storeFilesInDataFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  return makeStoreFiles(std::filesystem::path(data.toStdU16String()));
}

// A panel usually comes up within moments of the session; without one by then
// (stock GNOME has none), a start in the tray would leave the user nothing to
// open, so the window is shown once instead.
constexpr int kNoTrayWaitMs = 5000;

constexpr int kSetupHookLatestMs = 3000;

constexpr int kDetectorHoldMs = 1000;

std::optional<std::string_view> storedText(const DurableStore& store, std::string_view key) {
  const auto& values = store.values();
  const auto found = values.find(std::string(key));
  if (found == values.end()) return std::nullopt;
  return found->second;
}

// What the window shows instead of the page when a test loads the page itself.
constexpr char kStandInUrl[] = "bonko://localhost/bonko.svg";

// Where the platform has no notification service of its own: the tray icon's
// messages, once there is an icon.
class TrayMessages final : public DesktopNotifier {
 public:
  explicit TrayMessages(const std::unique_ptr<TrayIcon>& tray) : tray_(tray) {}
  void show(const AlertText& text) override {
    if (tray_) tray_->showMessage(text);
  }
  void withdraw() override {}

 private:
  const std::unique_ptr<TrayIcon>& tray_;
};

// Each sound's loudness, kept beside the page's store; the default sound, found
// as a play finds it, is the level the others are brought to.
std::shared_ptr<LoudnessBook> makeLoudnessBook(const SoundSearchDirs& dirs) {
  return std::make_shared<LoudnessBook>(LoudnessBook::Links{
      .measure = measureLoudness,
      .stampOf = fileStampOf,
      .reference = [dirs] { return findSound(kDefaultSound, dirs, entryExists); },
      .files = storeFilesInDataFolder(),
      .log = [](const std::string& line) { qCWarning(lcSound, "%s", line.c_str()); },
  });
}

void runPlaybackThread(Receiver<PlaybackCommand> commands, const AppHandle& app) {
  // On the sound library's thread: the list is kept for the page's asking and
  // pushed to it when it changed.
  DevicesChanged devicesChanged = [app](std::vector<OutputDevice> present) {
    std::string payload = outputDevicesJson(present);
    if (app.outputs().replace(std::move(present))) {
      app.emitToPage(std::string(kOutputsChangedEvent), payload);
    }
  };
  runPlayback(
      std::move(commands),
      [devicesChanged = std::move(devicesChanged)] {
        return openDefaultOutput(devicesChanged, [](const std::string& line) {
          qCWarning(lcSound, "%s", line.c_str());
        });
      },
      openPlayedSound, printLine);
}

}  // namespace

AppShell::AppShell() : profile_(makePersistentProfile(*assets_)) {}

void AppShell::tearDown() {
  remote_.reset();
  detectorHold_.reset();
  pageKeeper_.reset();
  if (commands_) commands_->attachTray(nullptr);
  tray_.reset();  // takes the icon off the panel
  window_.reset();
  channel_.reset();
  bridge_.reset();
  commands_.reset();
  notifier_.reset();
  dialogs_.reset();
  store_.reset();
  storeFiles_.reset();
  profile_.reset();
}

void AppShell::bringBackWindow() {
  commands_->userOpenedWindow();
  bringForward(*window_);
}

void AppShell::handleRemote(const RemoteCommand& command, SingleInstance::Reply reply) {
  if (remote_) {
    remote_->handle(command, std::move(reply));
    return;
  }
  // Before the window exists a plain start has nothing to bring forward; the
  // window shows by itself at the end of the splash.
  const bool plainStart =
      command.kind == RemoteCommand::Kind::Show || command.kind == RemoteCommand::Kind::StayHidden;
  reply(plainStart ? std::string(kReplyOk)
                   : std::string(kReplyErrorPrefix) + "Bonko is still starting");
}

std::optional<std::string> AppShell::buildTray() {
  TrayIcon::Handlers handlers{
      .leftClick =
          [this] {
            if (window_->isVisible()) {
              window_->hide();
            } else {
              bringBackWindow();
            }
          },
      .show = [this] { bringBackWindow(); },
      .quit = [] { QCoreApplication::exit(0); },
  };
  tray_ = std::make_unique<TrayIcon>(QApplication::windowIcon(), std::move(handlers));
  commands_->attachTray(tray_.get());
  return std::nullopt;
}

void AppShell::start(const AppContext& context, const AppHandle& app, ManagedStates& states,
                     bool startInTray, Receiver<PlaybackCommand> playbackQueue) {
  // Before the bridge exists, so the page's first sound already has its gain.
  states.loudness = makeLoudnessBook(states.soundDirs);
  states.plays.setSoundGain(
      [loudness = states.loudness](const std::filesystem::path& file,
                                   const std::shared_ptr<const std::string>& contents) {
        return loudness->gainFor(file, contents);
      });
  storeFiles_ = storeFilesInDataFolder();
  store_ = std::make_unique<DurableStore>(
      *storeFiles_, [](const std::string& line) { qCWarning(lcStore, "%s", line.c_str()); });
  store_->open();
  window_ = std::make_unique<MainWindow>(context.mainWindow, profile_.get());
  // Sized before anything can show it: the page sends its choice again once it
  // runs, but the window may be asked to show before then.
  window_->setInterfaceSize(storedInterfaceSize(storedText(*store_, kInterfaceSizeStoreKey)));
  dialogs_ = std::make_unique<QtFileDialogs>(window_.get());
  AutostartProgram autostart{
      .executable = runningProgramFile(),
      .applicationId = context.product.identifier.toStdString(),
      .name = context.product.name.toStdString(),
      .comment = context.product.description.toStdString(),
  };
  notifier_ = makeDesktopNotifier();
  if (!notifier_) notifier_ = std::make_unique<TrayMessages>(tray_);
  commands_ = std::make_unique<BackendCommands>(
      app, PresenceInputs{makeIdleSource(), makePresenceSource(), presenceTimeNow},
      makeAutostart(std::move(autostart)), *window_, *dialogs_, subscriptions_,
      BackendCommands::Options{
          .startInTray = startInTray,
          .store = store_.get(),
          .logAutostart =
              [](const std::string& line) { qCWarning(lcAutostart, "%s", line.c_str()); },
          .notifier = notifier_.get(),
          .desktopPreferences =
              [] { return DesktopPreferences{.visualAlert = desktopShowsSounds()}; },
          .doNotDisturb = context.doNotDisturb.get(),
          .localNow = localMomentNow,
          .logQuiet = [](const std::string& line) { qCInfo(lcPresence, "%s", line.c_str()); },
      });
  // The page's polls carry the desktop's Do Not Disturb to the detectors; while
  // the page is paused it does not poll, and this does.
  if (context.doNotDisturb) {
    detectorHold_ = std::make_unique<QTimer>();
    QObject::connect(detectorHold_.get(), &QTimer::timeout, detectorHold_.get(),
                     [this] { commands_->refreshDetectorHold(); });
    detectorHold_->start(kDetectorHoldMs);
  }
  bridge_ = std::make_unique<Bridge>(context.mainWindow.label, *window_->page(), *commands_,
                                     subscriptions_);
  channel_ = std::make_unique<QWebChannel>();
  channel_->registerObject(QStringLiteral("bonko"), bridge_.get());
  window_->page()->setWebChannel(channel_.get());
  states.emitToPage = [events = PageEvents(bridge_.get())](const std::string& event,
                                                           const std::string& payload) {
    events.emitEvent(event, payload);
  };
  // From a detector's thread to the main thread, where the visual alert lives;
  // dropped once the bridge is gone at quit (the pointer is read there only).
  states.detectorSounded = [this, bridge = QPointer<Bridge>(bridge_.get())](AlertCause cause) {
    auto* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [this, bridge, cause] {
          if (bridge && commands_) commands_->detectorSounded(cause);
        },
        Qt::QueuedConnection);
  };
  remote_ = std::make_unique<RemoteControl>(RemoteControl::Links{
      .commands = *commands_,
      .subscriptions = subscriptions_,
      .emitToPage = states.emitToPage,
      .showWindow = [this] { bringBackWindow(); },
      .pageLost = [this] { return pageKeeper_ && pageKeeper_->lost(); },
  });
  pageKeeper_ = std::make_unique<PageKeeper>(
      *window_->page(), *bridge_,
      PageKeeper::Links{
          .paused = [this] { return commands_->pageStatus().isPaused; },
          .pageLost =
              [this] {
                subscriptions_.clear();
                if (!window_->isVisible()) commands_->pageLostWhileHidden();
                remote_->pageLost();
              },
          .say = printLine,
      });

  // The engine starts the renderer and commits the page's first load on this
  // thread, while the background threads would compete for the cores: they and
  // the tray wait for that load (or a few seconds, should it never end).
  // Commands sent before then queue up.
  auto pending =
      std::make_shared<std::optional<Receiver<PlaybackCommand>>>(std::move(playbackQueue));
  auto runOnce = [this, app, pending] {
    if (!pending->has_value()) return;
    Receiver<PlaybackCommand> queue = std::move(**pending);
    pending->reset();
    runSetupHook(
        std::move(queue), app,
        SetupSteps{spawnDetachedThread,
                   [app](Receiver<PlaybackCommand> commands) {
                     runPlaybackThread(std::move(commands), app);
                   },
                   [](AppHandle handle) { runMicrophoneThread(std::move(handle), printLine); },
                   [](AppHandle handle) { runUsbSentinelThread(std::move(handle), printLine); },
                   [this] { return buildTray(); }, fatal, printLine});
  };
  QObject::connect(window_.get(), &QWebEngineView::loadFinished, window_.get(), runOnce,
                   Qt::SingleShotConnection);
  QTimer::singleShot(kSetupHookLatestMs, window_.get(), runOnce);
  // Off unless set, for the end-to-end tests alone (tests/e2e/README.md): an inert
  // picture of the page's own stands in for the page, so that the test attached
  // over the debugging port can put its scripts in place and then load the page
  // itself, seeing its first script run and its first call.
  const bool debuggerLoadsPage = qEnvironmentVariableIsSet("BONKO_E2E_DEBUGGER_LOADS_PAGE");
  window_->setUrl(QUrl(QString::fromLatin1(debuggerLoadsPage ? kStandInUrl : kPageUrl)));

  if (startInTray) {
    QTimer::singleShot(kNoTrayWaitMs, window_.get(), [this] {
      if (!tray_ || tray_->hasHost() || window_->isVisible()) return;
      printLine("No system tray found: showing the window instead");
      bringBackWindow();
    });
  }
}

}  // namespace bonko
