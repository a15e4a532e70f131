#include "lib/run.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>
#include <QWebChannel>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <variant>

#include "audio/library_messages.h"
#include "audio/microphone_thread.h"
#include "audio/playback_thread.h"
#include "bonko_version.h"
#include "devices/device_listener_thread.h"
#include "lib/app_context.h"
#include "lib/backend_commands.h"
#include "lib/setup_hook.h"
#include "platform/idle_source_chooser.h"
#include "platform/presence_source.h"
#include "shell/asset_scheme.h"
#include "shell/bridge.h"
#include "shell/engine_setup.h"
#include "shell/file_dialogs_qt.h"
#include "shell/main_window.h"
#include "shell/page_events.h"
#include "shell/quiet_messages.h"
#include "shell/quit_on_signals.h"
#include "shell/single_instance.h"
#include "shell/tray_icon.h"
#include "shell/web_profile.h"

#ifndef BONKO_RESOURCES_FROM_PROGRAM
#define BONKO_RESOURCES_FROM_PROGRAM "../share/bonko"
#endif

namespace bonko {
namespace {

constexpr int kContextFailureExitCode = 101;
// A panel usually comes up within moments of the session; without one by then
// (stock GNOME has none), a start in the tray would leave the user nothing to
// open, so the window is shown once instead.
constexpr int kNoTrayWaitMs = 5000;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(kContextFailureExitCode);
}

void printLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

bool hasArgument(int argc, char** argv, std::string_view wanted) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == wanted) return true;
  }
  return false;
}

// An installed copy keeps its resources (the sounds in music/) in <datadir>/bonko,
// reached from the program's folder so that the prefix can move; a build-tree
// program has no such folder and keeps them beside itself, where the build
// copies them.
std::filesystem::path resourceDir(const std::filesystem::path& exeDir) {
  const auto installed = (exeDir / BONKO_RESOURCES_FROM_PROGRAM).lexically_normal();
  std::error_code error;
  if (std::filesystem::is_directory(installed, error)) return installed;
  return exeDir;
}

SoundSearchDirs soundSearchDirs() {
  SoundSearchDirs dirs;
  const std::filesystem::path exeDir = QCoreApplication::applicationDirPath().toStdU16String();
  dirs.executableDir = exeDir;
  dirs.resourceDir = resourceDir(exeDir);
  if (const char* backend = std::getenv("BONKO_BACKEND_DIR"); backend && *backend) {
    dirs.backendDir = std::filesystem::path(backend);
  }
  return dirs;
}

// Everything that lives from "event loop ready" to quit, torn down in an order
// that lets the page write its storage before the profile goes.
struct Shell {
  std::unique_ptr<AssetSchemeHandler> assets = std::make_unique<AssetSchemeHandler>();
  std::unique_ptr<QWebEngineProfile> profile;
  EventSubscriptions subscriptions;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<QtFileDialogs> dialogs;
  std::unique_ptr<BackendCommands> commands;
  std::unique_ptr<Bridge> bridge;
  std::unique_ptr<QWebChannel> channel;
  std::unique_ptr<TrayIcon> tray;

  ~Shell() { tearDown(); }

  void tearDown() {
    if (commands) commands->attachTray(nullptr);
    tray.reset();  // takes the icon off the panel
    window.reset();
    channel.reset();
    bridge.reset();
    commands.reset();
    dialogs.reset();
    profile.reset();
  }
};

void bringBackWindow(Shell& shell) {
  shell.commands->userOpenedWindow();
  bringForward(*shell.window);
}

std::optional<std::string> buildTray(Shell& shell) {
  TrayIcon::Handlers handlers{
      .leftClick =
          [&shell] {
            if (shell.window->isVisible()) {
              shell.window->hide();
            } else {
              bringBackWindow(shell);
            }
          },
      .show = [&shell] { bringBackWindow(shell); },
      .quit = [] { QCoreApplication::exit(0); },
  };
  shell.tray = std::make_unique<TrayIcon>(QApplication::windowIcon(), std::move(handlers));
  shell.commands->attachTray(shell.tray.get());
  return std::nullopt;
}

// The window, the bridge and the page, then the setup hook.
void onEventLoopReady(Shell& shell, const AppContext& context, const AppHandle& app,
                      ManagedStates& states, bool startInTray,
                      Receiver<PlaybackCommand> playbackQueue) {
  shell.window = std::make_unique<MainWindow>(context.mainWindow, shell.profile.get());
  shell.dialogs = std::make_unique<QtFileDialogs>(shell.window.get());
  AutostartProgram autostart{
      .executable = QCoreApplication::applicationFilePath().toStdU16String(),
      .applicationId = context.product.identifier.toStdString(),
      .name = context.product.name.toStdString(),
      .comment = context.product.description.toStdString(),
  };
  shell.commands = std::make_unique<BackendCommands>(
      app, IdleReading{makeSessionIdleSource(), makeSessionPresenceSource()},
      makeSessionAutostart(std::move(autostart)), *shell.window, *shell.dialogs,
      shell.subscriptions, BackendCommands::Options{startInTray});
  shell.bridge =
      std::make_unique<Bridge>(context.mainWindow.label, *shell.commands, shell.subscriptions);
  shell.channel = std::make_unique<QWebChannel>();
  shell.channel->registerObject(QStringLiteral("bonko"), shell.bridge.get());
  shell.window->page()->setWebChannel(shell.channel.get());
  states.emitToPage = [events = PageEvents(shell.bridge.get())](const std::string& event,
                                                                const std::string& payload) {
    events.emitEvent(event, payload);
  };
  shell.window->setUrl(QUrl(QString::fromLatin1(kPageUrl)));

  runSetupHook(
      std::move(playbackQueue), app,
      SetupSteps{spawnDetachedThread, runPlaybackThread, runMicrophoneThread,
                 runDeviceListenerThread, [&shell] { return buildTray(shell); }, fatal, printLine});

  if (startInTray) {
    QTimer::singleShot(kNoTrayWaitMs, shell.window.get(), [&shell] {
      if (!shell.tray || shell.tray->hasHost() || shell.window->isVisible()) return;
      printLine("No system tray found: showing the window instead");
      bringBackWindow(shell);
    });
  }
}

// The one instance, or nullptr when this start has handed over to the running
// one (`handedOver` set) or runs without the guard.
std::unique_ptr<SingleInstance> claimInstance(const AppContext& context, bool startInTray,
                                              bool& handedOver) {
  handedOver = false;
  const auto wish =
      startInTray ? SingleInstance::Wish::StayHidden : SingleInstance::Wish::ShowWindow;
  auto outcome =
      SingleInstance::claim(instanceDir(), instanceName(context.product.identifier), wish);
  if (auto* claimed = std::get_if<SingleInstance::Claimed>(&outcome)) {
    return std::move(claimed->instance);
  }
  if (const auto* failed = std::get_if<SingleInstance::Failed>(&outcome)) {
    printLine("Could not make sure Bonko runs only once: " + failed->reason.toStdString());
    return nullptr;
  }
  handedOver = true;
  return nullptr;
}

}  // namespace

int run(int argc, char** argv) {
  auto [playbackSender, playbackReceiver] = makeChannel<PlaybackCommand>();
  auto states = std::make_shared<ManagedStates>(std::move(playbackSender));
  const AppHandle app(states);

  installQuietMessageHandler();
  silenceAudioLibraryMessages();  // before the audio threads start
  registerAssetScheme();
  EngineEnvironment engineEnvironment = configureWebEngine();
  QCoreApplication::setApplicationName(QStringLiteral("bonko"));
  QCoreApplication::setApplicationVersion(QStringLiteral(BONKO_VERSION));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

  ContextError contextError;
  std::optional<AppContext> context = buildAppContext(contextError);
  if (!context) {
    std::fprintf(stderr, "error while building the application context: %s\n",
                 contextError.message.toUtf8().constData());
    return kContextFailureExitCode;
  }

  const bool startInTray = hasArgument(argc, argv, "--minimized");
  QApplication qapp(argc, argv);
  bool handedOver = false;
  const std::unique_ptr<SingleInstance> instance = claimInstance(*context, startInTray, handedOver);
  if (handedOver) return 0;
  states->soundDirs = soundSearchDirs();  // needs the application object for its folder
  QApplication::setApplicationDisplayName(context->product.name);
  // Lets the desktop match the window to the installed menu entry and its icon
  // (the Wayland app id; on X11 the window class does that, from the name above).
  QGuiApplication::setDesktopFileName(context->product.identifier);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(context->defaultWindowIcon)));
  QuitOnSignals quitOnSignals;
  // Tearing down the page and its profile takes a while; a nag that played on
  // through it would outlast the user's Quit.
  QObject::connect(&qapp, &QCoreApplication::aboutToQuit,
                   [states] { states->audio.send(StopCommand{}); });
  // At log-out the session manager asks to save, then ends the program with an
  // ordinary quit (as SIGTERM does), so the page's storage is written. It must
  // not restore Bonko at the next log-in as well: the autostart entry, if the
  // user wants one, starts it in the tray; a restored copy would open its window.
  QObject::connect(&qapp, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
  });
  QObject::connect(&qapp, &QGuiApplication::saveStateRequest, [](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
  });

  Shell shell;
  shell.profile = makePersistentProfile(*shell.assets);
  // On Windows, at log-off, Qt emits this from WM_ENDSESSION and the system ends
  // the process as soon as that message is answered: the page's storage is only
  // written if the page and its profile are gone by then. Elsewhere it comes as
  // the event loop ends, the same moment as before.
  QObject::connect(&qapp, &QCoreApplication::aboutToQuit, [&shell] { shell.tearDown(); });
  // The window system and the engine (started by the first profile) have read
  // their variables.
  engineEnvironment.restore();
  if (instance) {
    instance->onWish([&shell](SingleInstance::Wish wish) {
      if (wish == SingleInstance::Wish::ShowWindow && shell.window && shell.commands) {
        bringBackWindow(shell);
      }
    });
  }

  QTimer::singleShot(
      0, &qapp,
      [&, queue = std::make_shared<Receiver<PlaybackCommand>>(std::move(playbackReceiver))] {
        onEventLoopReady(shell, *context, app, *states, startInTray, std::move(*queue));
      });

  return qapp.exec();
}

}  // namespace bonko
