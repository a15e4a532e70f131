#include "shell/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "shell/tray_host_watch.h"

namespace bonko {

TrayIcon::TrayIcon(QIcon image, Handlers handlers)
    : image_(std::move(image)), handlers_(std::move(handlers)), menu_(std::make_unique<QMenu>()) {
  QAction* show = menu_->addAction(QStringLiteral("Show"));
  show->setObjectName(QStringLiteral("show"));
  connect(show, &QAction::triggered, this, [this] { handlers_.show(); });
  QAction* quit = menu_->addAction(QStringLiteral("Quit"));
  quit->setObjectName(QStringLiteral("quit"));
  connect(quit, &QAction::triggered, this, [this] { handlers_.quit(); });

  hosts_ = std::make_unique<TrayHostWatch>();
  connect(hosts_.get(), &TrayHostWatch::hostAppeared, this, [this] { build(); });
  if (hosts_->hostPresent()) build();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::build() {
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
