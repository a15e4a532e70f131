#include "shell/tray_icon.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "shell/log_categories.h"
#include "shell/tray_host_watch.h"

namespace bonko {
namespace {

constexpr int kAttentionIconSize = 64;
// A tray message stays this long where the desktop does not decide.
constexpr int kMessageMs = 10'000;

// The icon with a round red badge at its top right, which reads on light and
// dark panels alike.
QIcon withBadge(const QIcon& image) {
  QPixmap pixmap = image.pixmap(kAttentionIconSize, kAttentionIconSize);
  if (pixmap.isNull()) {
    pixmap = QPixmap(kAttentionIconSize, kAttentionIconSize);
    pixmap.fill(Qt::transparent);
  }
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = pixmap.width() * 0.45;
  const QRectF badge(pixmap.width() - side - 1, 1, side, side);
  painter.setPen(QPen(Qt::white, pixmap.width() / 16.0));
  painter.setBrush(QColor(0xd0, 0x10, 0x20));
  painter.drawEllipse(badge);
  painter.end();
  return QIcon(pixmap);
}

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TrayIcon::TrayIcon(QIcon image, Handlers handlers)
    : image_(std::move(image)),
      attentionImage_(withBadge(image_)),
      handlers_(std::move(handlers)),
      menu_(std::make_unique<QMenu>()) {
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
  // A panel that restarted gets a fresh registration.
  item_.reset();
  icon_.reset();
  item_ = StatusNotifierItem::registerWithWatcher({image_, attentionImage_, tooltip_, attention_},
                                                  *menu_, [this] { handlers_.leftClick(); });
  if (item_) return;
  icon_ = std::make_unique<QSystemTrayIcon>(attention_ ? attentionImage_ : image_);
  icon_->setContextMenu(menu_.get());
  if (!tooltip_.isEmpty()) icon_->setToolTip(tooltip_);
  connect(icon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) handlers_.leftClick();
          });
  icon_->show();
}

void TrayIcon::setAttention(bool wanted) {
  attention_ = wanted;
  if (item_) item_->setAttention(attention_);
  if (icon_) icon_->setIcon(attention_ ? attentionImage_ : image_);
}

void TrayIcon::showMessage(const AlertText& text) {
  if (icon_) {
    icon_->showMessage(fromUtf8(text.title), fromUtf8(text.body), image_, kMessageMs);
  } else if (item_ && !toldNoMessages_) {
    toldNoMessages_ = true;
    qCWarning(lcTray) << "the StatusNotifierItem has no messages: the visual alert shows none";
  }
}

void TrayIcon::setTooltip(std::string_view text) {
  tooltip_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (item_) item_->setTooltip(tooltip_);
  if (icon_) icon_->setToolTip(tooltip_);
}

}  // namespace bonko
