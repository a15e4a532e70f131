#include "shell/main_window.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include "shell/bonko_page.h"
#include "shell/log_categories.h"
#include "shell/window_config.h"

namespace bonko {
namespace {

bool isZoomGesture(QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    return static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier);
  }
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->modifiers().testFlag(Qt::ControlModifier)) return false;
    switch (key->key()) {
      case Qt::Key_Plus:
      case Qt::Key_Minus:
      case Qt::Key_Equal:
      case Qt::Key_0:
        return true;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

MainWindow::MainWindow(const WindowConfig& config, QWebEngineProfile* profile) : config_(config) {
  setPage(new BonkoPage(profile, this));  // a child: torn down with the window
  setWindowTitle(config.title);
  setFixedSize(config.width, config.height);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void MainWindow::setInterfaceSize(int percent) {
  interfaceSize_ = percent;
  fitToInterfaceSize();
}

void MainWindow::fitToInterfaceSize() {
  std::optional<int> available;
  if (const QScreen* shownOn = screen()) {
    // The title bar and borders also need room; they are known once the window
    // manager has framed the window, and before that are taken as none.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    available = shownOn->availableGeometry().height() - frame.top() - frame.bottom();
  }
  const WindowSize size =
      grownWindowSize({config_.width, config_.height}, interfaceSize_, available);
  setFixedSize(size.width, size.height);
  page()->setZoomFactor(zoomFactorFor(interfaceSize_));
}

void MainWindow::show() { QWebEngineView::show(); }

void MainWindow::unminimize() {
  if (windowState().testFlag(Qt::WindowMinimized)) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
  }
}

void MainWindow::focus() {
  raise();
  activateWindow();
}

void MainWindow::setAttention(bool wanted) {
  if (wanted) {
    // The toolkit leaves out the active window by itself. A minimised window
    // counts as open: its task bar entry is where the mark shows.
    if (isVisible()) QApplication::alert(this, 0);
    return;
  }
  // The toolkit withdraws its request only when the window is next activated,
  // and until then takes every new one for already made. The user may have come
  // back to another window: the window's own clearing is the one way that both
  // withdraws the request (the X11 urgency, the flashing on Windows) and lets the
  // next nag ask again.
  QWindow* handle = windowHandle();
  if (!handle || QMetaObject::invokeMethod(handle, "_q_clearAlert") || toldNoWithdrawal_) return;
  toldNoWithdrawal_ = true;
  qCWarning(lcShell) << "the window's request for attention cannot be withdrawn with this Qt;"
                        " it stays until the window is activated";
}

// The screen it comes up on may be another than the one it was sized for.
void MainWindow::showEvent(QShowEvent* event) {
  fitToInterfaceSize();
  QWebEngineView::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  hide();
  event->ignore();
}

// The engine renders into a child widget that it may replace at any time; page
// zoom shortcuts are caught there before the engine sees them.
void MainWindow::childEvent(QChildEvent* event) {
  if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
  QWebEngineView::childEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (isZoomGesture(event)) return true;
  return QWebEngineView::eventFilter(watched, event);
}

}  // namespace bonko
