#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QTimer>

#include "platform/platform.h"
#include "shell/tray_host_watch.h"

namespace bonko {
namespace {

constexpr char kWatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr int kXembedPollMs = 2000;

bool statusNotifierWatcherPresent() {
  auto bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface() &&
         bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService)).value();
}

}  // namespace

// A StatusNotifierWatcher is caught by a watch on the session bus, every time it
// registers; an XEmbed tray announces itself only on the X server, so until some
// host is found the X server is looked at now and then.
struct TrayHostWatch::Platform {
  QDBusServiceWatcher watcherWatch{QString::fromLatin1(kWatcherService),
                                   QDBusConnection::sessionBus(),
                                   QDBusServiceWatcher::WatchForRegistration};
  QTimer xembedPoll;
};

TrayHostWatch::TrayHostWatch(QObject* parent)
    : QObject(parent), platform_(std::make_unique<Platform>()) {
  connect(&platform_->watcherWatch, &QDBusServiceWatcher::serviceRegistered, this, [this] {
    platform_->xembedPoll.stop();
    emit hostAppeared();
  });
  platform_->xembedPoll.setInterval(kXembedPollMs);
  connect(&platform_->xembedPoll, &QTimer::timeout, this, [this] {
    if (!xembedTrayPresent()) return;
    platform_->xembedPoll.stop();
    emit hostAppeared();
  });
  if (!hostPresent()) platform_->xembedPoll.start();
}

TrayHostWatch::~TrayHostWatch() = default;

bool TrayHostWatch::hostPresent() const {
  return statusNotifierWatcherPresent() || xembedTrayPresent();
}

}  // namespace bonko
