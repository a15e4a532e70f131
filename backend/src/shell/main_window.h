#pragma once

#include <QWebEngineView>

#include "core/window_control.h"
#include "shell/window_config.h"

class QWebEngineProfile;

namespace bonko {

// The one window: the page, at a fixed size, created hidden. Closing hides it;
// the page and everything behind it keep running.
class MainWindow final : public QWebEngineView, public WindowControl {
  Q_OBJECT

 public:
  MainWindow(const WindowConfig& config, QWebEngineProfile* profile);

  void show() override;
  void unminimize() override;
  void focus() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;
};

}  // namespace bonko
