#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <algorithm>

#include "platform/platform.h"
#include "shell/log_categories.h"
#include "shell/tray_host_watch.h"

namespace bonko {
namespace {

constexpr char kWatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr int kXembedPollMs = 2000;
// How often a healthy session bus connection is looked at, and how long the
// waits between attempts to reach a lost bus grow to.
constexpr int kBusCheckMs = 2000;
constexpr int kReconnectFirstMs = 500;
constexpr int kReconnectLongestMs = 30'000;

bool statusNotifierWatcherPresent(const QDBusConnection& bus) {
  return bus.isConnected() && bus.interface() &&
         bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService)).value();
}

}  // namespace

// A StatusNotifierWatcher is caught by a watch on the session bus, every time it
// registers; an XEmbed tray announces itself only on the X server, so until some
// host is found the X server is looked at now and then.
//
// Qt's session bus connection never comes back once the bus daemon has gone (a
// crash, a restarted session): the watch and the icon's own registration would
// be dead for the rest of the run. So the connection is looked at now and then,
// and a lost one is replaced by a new connection to the same address, tried with
// growing waits until the bus answers; the icon is then registered again.
struct TrayHostWatch::Platform {
  explicit Platform(TrayHostWatch& owner) : owner(owner) {}

  void watchBus();
  void checkBus();

  TrayHostWatch& owner;
  QDBusConnection bus = QDBusConnection::sessionBus();
  QString ownConnection;  // the name of our replacement, once there is one
  int connections = 0;
  int failedAttempts = 0;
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
  platform_->busCheck.setSingleShot(true);
  connect(&platform_->busCheck, &QTimer::timeout, this, [this] { platform_->checkBus(); });
  platform_->busCheck.start(kBusCheckMs);
}

TrayHostWatch::~TrayHostWatch() {
  platform_->watcherWatch.reset();
  if (!platform_->ownConnection.isEmpty()) {
    QDBusConnection::disconnectFromBus(platform_->ownConnection);
  }
}

bool TrayHostWatch::hostPresent() const {
  return statusNotifierWatcherPresent(platform_->bus) || xembedTrayPresent();
}

void TrayHostWatch::Platform::watchBus() {
  watcherWatch = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(kWatcherService), bus,
                                                       QDBusServiceWatcher::WatchForRegistration);
  QObject::connect(watcherWatch.get(), &QDBusServiceWatcher::serviceRegistered, &owner, [this] {
    xembedPoll.stop();
    emit owner.hostAppeared();
  });
}

void TrayHostWatch::Platform::checkBus() {
  if (bus.isConnected()) {
    busCheck.start(kBusCheckMs);
    return;
  }
  if (failedAttempts == 0) {
    qCWarning(lcTray) << "the session bus connection is lost; connecting again";
  }
  const QString name = QStringLiteral("bonko-session-%1").arg(++connections);
  QDBusConnection fresh = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  if (!fresh.isConnected()) {
    // A failed attempt still holds its name.
    QDBusConnection::disconnectFromBus(name);
    ++failedAttempts;
    busCheck.start(
        std::min(kReconnectFirstMs << std::min(failedAttempts - 1, 16), kReconnectLongestMs));
    return;
  }
  watcherWatch.reset();
  if (!ownConnection.isEmpty()) QDBusConnection::disconnectFromBus(ownConnection);
  bus = fresh;
  ownConnection = name;
  qCWarning(lcTray) << "connected to the session bus again after" << failedAttempts
                    << "failed attempts";
  failedAttempts = 0;
  watchBus();
  busCheck.start(kBusCheckMs);
  // A watcher that came back before we did announced itself to nobody.
  if (statusNotifierWatcherPresent(bus)) {
    xembedPoll.stop();
    emit owner.hostAppeared();
  }
}

}  // namespace bonko
