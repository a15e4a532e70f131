#include "lib/run.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "audio/ffmpeg_sound.h"
#include "audio/library_messages.h"
#include "bonko_version.h"
#include "lib/app_context.h"
#include "lib/app_shell.h"
#include "lib/command_line.h"
#include "lib/console_lines.h"
#include "lib/desktop_life.h"
#include "lib/log_file.h"
#include "lib/resource_dirs.h"
#include "platform/platform.h"
#include "platform/platform_log.h"
#include "shell/asset_scheme.h"
#include "shell/engine_setup.h"
#include "shell/message_log.h"
#include "shell/quit_on_signals.h"

namespace bonko {

namespace {

Q_LOGGING_CATEGORY(lcPlatform, "bonko.platform")

void writePlatformLine(LogLevel level, std::string_view message) {
  const int length = static_cast<int>(message.size());
  switch (level) {
    case LogLevel::Debug:
      qCDebug(lcPlatform, "%.*s", length, message.data());
      return;
    case LogLevel::Info:
      qCInfo(lcPlatform, "%.*s", length, message.data());
      return;
    case LogLevel::Warning:
      qCWarning(lcPlatform, "%.*s", length, message.data());
      return;
    case LogLevel::Critical:
    case LogLevel::Fatal:
      // Platform code never ends the program: a fatal line is a critical one.
      qCCritical(lcPlatform, "%.*s", length, message.data());
      return;
  }
}

// A start that only prints, or only drives the running Bonko: no window, no
// engine, no audio, and no display needed (a script over SSH, a status bar).
std::optional<int> runWithoutProgram(const CommandLine& commandLine, int argc, char** argv) {
  if (std::holds_alternative<StartProgram>(commandLine)) return std::nullopt;
  useParentConsole();
  if (const auto* print = std::get_if<PrintAndExit>(&commandLine)) {
    (print->toStandardError ? std::cerr : std::cout) << print->text << std::flush;
    return print->exitCode;
  }
  const QCoreApplication core(argc, argv);
  return sendToRunningInstance(QString::fromLatin1(kApplicationId),
                               std::get<SendToRunning>(commandLine).command);
}

}  // namespace

int run(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  const CommandLine commandLine = parseCommandLine(args, BONKO_VERSION);
  if (auto exitCode = runWithoutProgram(commandLine, argc, argv)) return *exitCode;
  const bool startInTray = std::get<StartProgram>(commandLine).startInTray;

  auto [playbackSender, playbackReceiver] = makeChannel<PlaybackCommand>();
  // Sounds are read where they are looked up, off the playback thread.
  auto states = std::make_shared<ManagedStates>(std::move(playbackSender), entryExists,
                                                PlaybackRequests::onItsOwnThread, readSoundFile);
  const AppHandle app(states);

  QCoreApplication::setApplicationName(QStringLiteral("bonko"));
  QCoreApplication::setApplicationVersion(QStringLiteral(BONKO_VERSION));
  // Outlives the handler that writes to it (the handler is put back first).
  LogFile logFile({.path = logFilePath(), .timestamp = localTimestamp, .sayStopped = printLine});
  const MessageLog messageLog(logFile, std::get<StartProgram>(commandLine).verbose);
  const StandardErrorInLog standardErrorInLog(logFile);
  const PlatformLogScope platformLogScope(writePlatformLine);
  silenceAudioLibraryMessages();  // before the audio threads start
  registerAssetScheme();
  EngineEnvironment engineEnvironment = configureWebEngine(printLine);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

  ContextError contextError;
  std::optional<AppContext> context = buildAppContext(contextError);
  if (!context) {
    printLine("error while building the application context: " +
              contextError.message.toStdString());
    return kStartFailureExitCode;
  }

  QApplication qapp(argc, argv);
  InstanceClaim claim = claimInstance(*context, startInTray);
  if (claim.verdict == InstanceClaim::Verdict::HandedOver) return 0;
  if (claim.verdict == InstanceClaim::Verdict::Refused) return kStartFailureExitCode;
  const std::unique_ptr<SingleInstance> instance = std::move(claim.instance);
  // It listens to the desktop through the event loop: made once the application
  // object exists, and ended before it goes (after the shell that asks it).
  context->doNotDisturb = makeDoNotDisturbSource();
  const auto endDoNotDisturb = qScopeGuard([&context] { context->doNotDisturb.reset(); });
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
  askSessionManagerNotToRestore(qapp);

  AppShell shell;
  // On Windows, at log-off, Qt emits this from WM_ENDSESSION and the system ends
  // the process as soon as that message is answered: the page's storage is only
  // written if the page and its profile are gone by then. Elsewhere it comes as
  // the event loop ends, the same moment as before.
  QObject::connect(&qapp, &QCoreApplication::aboutToQuit, [&shell] { shell.tearDown(); });
  // The window system and the engine (started by the first profile) have read
  // their variables.
  engineEnvironment.restore();
  if (instance) {
    instance->onCommand([&shell](const RemoteCommand& command, SingleInstance::Reply reply) {
      shell.handleRemote(command, std::move(reply));
    });
  }

  QTimer::singleShot(
      0, &qapp,
      [&, queue = std::make_shared<Receiver<PlaybackCommand>>(std::move(playbackReceiver))] {
        shell.start(*context, app, *states, startInTray, std::move(*queue));
      });

  return qapp.exec();
}

}  // namespace bonko
