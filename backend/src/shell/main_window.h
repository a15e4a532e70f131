#pragma once

#include <QWebEngineView>

#include "core/interface_size.h"
#include "core/window_control.h"
#include "shell/window_config.h"

class QWebEngineProfile;

namespace bonko {

// The one window: the page, at a fixed size, created hidden. Closing hides it;
// the page and everything behind it keep running. The interface size grows the
// window and zooms the page by the same factor, so the page lays out in the
// designed 350x500 CSS pixels, only larger.
class MainWindow final : public QWebEngineView, public WindowControl {
  Q_OBJECT

 public:
  MainWindow(const WindowConfig& config, QWebEngineProfile* profile);

  void show() override;
  void unminimize() override;
  void focus() override;
  void setInterfaceSize(int percent) override;
  void setAttention(bool wanted) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fitToInterfaceSize();

  WindowConfig config_;
  int interfaceSize_ = kDesignedInterfaceSize;
  bool toldNoWithdrawal_ = false;
};

}  // namespace bonko
