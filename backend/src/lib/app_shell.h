#pragma once

#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <memory>

#include "core/app_handle.h"
#include "core/channel.h"
#include "core/durable_store.h"
#include "core/event_subscriptions.h"
#include "core/playback_command.h"
#include "lib/app_context.h"
#include "lib/backend_commands.h"
#include "lib/remote_control.h"
#include "shell/asset_scheme.h"
#include "shell/bridge.h"
#include "shell/file_dialogs_qt.h"
#include "shell/main_window.h"
#include "shell/page_keeper.h"
#include "shell/tray_icon.h"

namespace bonko {

// Everything that lives from "event loop ready" to quit: the window with its
// page, the bridge, the command handlers and the tray, torn down in an order that
// lets the page write its storage before the profile goes.
class AppShell {
 public:
  AppShell();
  ~AppShell() { tearDown(); }
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // Once the event loop runs: the hidden window on the page and the bridge; the
  // setup hook (the background threads and the tray) once the page has loaded.
  void start(const AppContext& context, const AppHandle& app, ManagedStates& states,
             bool startInTray, Receiver<PlaybackCommand> playbackQueue);

  // The user asked for the window (tray, or a second start).
  void bringBackWindow();
  bool started() const { return window_ && commands_; }

  // What a later start asks of this one (the window, a pause, the status, quit).
  void handleRemote(const RemoteCommand& command, SingleInstance::Reply reply);

  // Idempotent: from aboutToQuit, and again from the destructor.
  void tearDown();

 private:
  std::optional<std::string> buildTray();

  std::unique_ptr<AssetSchemeHandler> assets_ = std::make_unique<AssetSchemeHandler>();
  std::unique_ptr<QWebEngineProfile> profile_;
  EventSubscriptions subscriptions_;
  std::unique_ptr<StoreFiles> storeFiles_;
  std::unique_ptr<DurableStore> store_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<QtFileDialogs> dialogs_;
  // The visual alert's notifications: the platform's, or the tray's messages.
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<BackendCommands> commands_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<QWebChannel> channel_;
  std::unique_ptr<PageKeeper> pageKeeper_;
  std::unique_ptr<TrayIcon> tray_;
  std::unique_ptr<RemoteControl> remote_;
  std::unique_ptr<QTimer> detectorHold_;
};

}  // namespace bonko
