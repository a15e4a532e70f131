#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/tray_control.h"
#include "core/visual_alert.h"

class QMenu;
class QSystemTrayIcon;

namespace bonko {

class TrayHostWatch;

// The tray icon `main_tray` with its Show / Quit menu.
//
// On Linux the toolkit decides once per process, when the first icon is made,
// between the StatusNotifierItem protocol (a watcher on the session bus) and the
// old XEmbed tray. At a login the panel often comes up after us: making the icon
// before any tray host exists would settle on XEmbed for good and the icon would
// never show in a modern panel. So the icon is made only once a host is there,
// and made again whenever a StatusNotifierWatcher (re)appears, keeping its tooltip.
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
  // The icon with a badge while attention is wanted (kept across a rebuild).
  void setAttention(bool wanted) override;

  // The tray's own message, where the desktop has no notification service of
  // its own (Windows): each replaces the one before. Withdrawing is not something
  // the tray can do; the message times out on its own.
  void showMessage(const AlertText& text);

  // Whether a tray host has been found and the icon is on it.
  bool hasHost() const { return icon_ != nullptr; }

 private:
  void build();

  QIcon image_;
  QIcon attentionImage_;
  bool attention_ = false;
  Handlers handlers_;
  QString tooltip_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<TrayHostWatch> hosts_;
};

}  // namespace bonko
