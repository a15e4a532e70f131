#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/tray_control.h"
#include "core/visual_alert.h"
#include "shell/status_notifier_item.h"

class QMenu;
class QSystemTrayIcon;

namespace bonko {

class TrayHostWatch;

// The tray icon `main_tray` with its Show / Quit menu.
//
// Where a StatusNotifierWatcher is on the session bus the icon is our own
// `StatusNotifierItem`; otherwise (an XEmbed tray, Windows) it is the toolkit's. At a login the
// panel often comes up after us, so the icon is made only once a host is there, and made again
// whenever a watcher (re)appears, keeping its tooltip and its attention.
class TrayIcon final : public QObject, public TrayControl {
  Q_OBJECT

 public:
  struct Handlers {
    std::function<void()> leftClick;
    std::function<void()> show;
    std::function<void()> quit;
  };

  TrayIcon(QIcon image, Handlers handlers);
  ~TrayIcon() override;

  void setTooltip(std::string_view text) override;
  // While wanted, a StatusNotifierItem says `NeedsAttention` (the badged image is
  // its attention image); the toolkit's icon shows the badged image instead.
  // Kept across a rebuild.
  void setAttention(bool wanted) override;

  // The tray's own message, where the desktop has no notification service of
  // its own (Windows): each replaces the one before. Withdrawing is not something
  // the tray can do; the message times out on its own. Only the toolkit's icon
  // has messages.
  void showMessage(const AlertText& text);

  // Whether a tray host has been found and the icon is on it.
  bool hasHost() const { return item_ != nullptr || icon_ != nullptr; }

 private:
  void build();

  QIcon image_;
  QIcon attentionImage_;
  bool attention_ = false;
  Handlers handlers_;
  QString tooltip_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<StatusNotifierItem> item_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  bool toldNoMessages_ = false;
  std::unique_ptr<TrayHostWatch> hosts_;
};

}  // namespace bonko
