#include <QDBusServiceWatcher>
#include <QTimer>

#include "platform/platform.h"
#include "shell/log_categories.h"
#include "shell/status_notifier_watcher_linux.h"
#include "shell/tray_host_watch.h"

namespace bonko {
namespace {

constexpr int kXembedPollMs = 2000;
// How often the session bus connection is looked at: a lost one is replaced by
// the platform (sessionBusConnectionName), and the icon then registered again.
constexpr int kBusCheckMs = 2000;

}  // namespace

// A StatusNotifierWatcher is caught by a watch on the session bus, every time it
// registers; an XEmbed tray announces itself only on the X server, so until some
// host is found the X server is looked at now and then.
//
// The bus daemon can go and come back (a crash, a restarted session): the watch
// then moves to the new connection, and the icon, whose registration died with
// the old one, is made again.
struct TrayHostWatch::Platform {
  explicit Platform(TrayHostWatch& owner) : owner(owner) {}

  void watchBus();
  void checkBus();

  TrayHostWatch& owner;
  QDBusConnection bus = liveSessionBus();
  std::unique_ptr<QDBusServiceWatcher> watcherWatch;
  QTimer xembedPoll;
  QTimer busCheck;
};

TrayHostWatch::TrayHostWatch(QObject* parent)
    : QObject(parent), platform_(std::make_unique<Platform>(*this)) {
  platform_->watchBus();
  platform_->xembedPoll.setInterval(kXembedPollMs);
  connect(&platform_->xembedPoll, &QTimer::timeout, this, [this] {
    if (!xembedTrayPresent()) return;
    platform_->xembedPoll.stop();
    emit hostAppeared();
  });
  if (!hostPresent()) platform_->xembedPoll.start();
  platform_->busCheck.setInterval(kBusCheckMs);
  connect(&platform_->busCheck, &QTimer::timeout, this, [this] { platform_->checkBus(); });
  platform_->busCheck.start();
}

TrayHostWatch::~TrayHostWatch() = default;

bool TrayHostWatch::hostPresent() const {
  return statusNotifierWatcherPresent(platform_->bus) || xembedTrayPresent();
}

void TrayHostWatch::Platform::watchBus() {
  watcherWatch =
      std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(kStatusNotifierWatcherService), bus,
                                            QDBusServiceWatcher::WatchForRegistration);
  QObject::connect(watcherWatch.get(), &QDBusServiceWatcher::serviceRegistered, &owner, [this] {
    xembedPoll.stop();
    emit owner.hostAppeared();
  });
}

void TrayHostWatch::Platform::checkBus() {
  if (bus.isConnected()) return;
  QDBusConnection now = liveSessionBus();
  if (!now.isConnected()) return;
  bus = now;
  watchBus();
  qCInfo(lcTray) << "watching for a tray host on the new session bus connection";
  // A watcher that came back before we did announced itself to nobody.
  if (statusNotifierWatcherPresent(bus)) {
    xembedPoll.stop();
    emit owner.hostAppeared();
  }
}

}  // namespace bonko
