#include "shell/tray_icon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/x11/xembed_tray.h"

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

TrayIcon::TrayIcon(QIcon image, Handlers handlers)
    : image_(std::move(image)), handlers_(std::move(handlers)), menu_(std::make_unique<QMenu>()) {
  QAction* show = menu_->addAction(QStringLiteral("Show"));
  show->setObjectName(QStringLiteral("show"));
  connect(show, &QAction::triggered, this, [this] { handlers_.show(); });
  QAction* quit = menu_->addAction(QStringLiteral("Quit"));
  quit->setObjectName(QStringLiteral("quit"));
  connect(quit, &QAction::triggered, this, [this] { handlers_.quit(); });

  watcherWatch_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(kWatcherService),
                                                        QDBusConnection::sessionBus(),
                                                        QDBusServiceWatcher::WatchForRegistration);
  connect(watcherWatch_.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] { build(); });

  buildWhenAHostExists();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::buildWhenAHostExists() {
  if (statusNotifierWatcherPresent() || xembedTrayPresent()) {
    build();
    return;
  }
  // No tray host yet: a watcher is caught by the bus watch; an XEmbed tray
  // announces itself only on the X server, so look for it now and then.
  xembedPoll_ = std::make_unique<QTimer>();
  xembedPoll_->setInterval(kXembedPollMs);
  connect(xembedPoll_.get(), &QTimer::timeout, this, [this] {
    if (xembedTrayPresent()) build();
  });
  xembedPoll_->start();
}

void TrayIcon::build() {
  xembedPoll_.reset();
  icon_.reset();  // a panel that restarted gets a fresh registration
  icon_ = std::make_unique<QSystemTrayIcon>(image_);
  icon_->setContextMenu(menu_.get());
  if (!tooltip_.isEmpty()) icon_->setToolTip(tooltip_);
  connect(icon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) handlers_.leftClick();
          });
  icon_->show();
}

void TrayIcon::setTooltip(std::string_view text) {
  tooltip_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (icon_) icon_->setToolTip(tooltip_);
}

}  // namespace bonko
