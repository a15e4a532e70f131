#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/tray_control.h"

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

  // Whether a tray host has been found and the icon is on it.
  bool hasHost() const { return icon_ != nullptr; }

 private:
  void build();

  QIcon image_;
  Handlers handlers_;
  QString tooltip_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<TrayHostWatch> hosts_;
};

}  // namespace bonko
