#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "core/page_life.h"

class QWebEnginePage;

namespace bonko {

class Bridge;

// Keeps the page running, since the nag loop lives in it: when its renderer
// ends (a crash, the system's out-of-memory killer), it stops answering, or
// another document takes its place, the page is loaded again after a back-off,
// with one line each time.
class PageKeeper final : public QObject {
  Q_OBJECT

 public:
  struct Links {
    // Whether the page's last report says it is paused (it polls nothing then).
    std::function<bool()> paused;
    // The page is gone: whatever it had asked for or was owed goes with it.
    std::function<void()> pageLost;
    // Where the line about each loss goes.
    std::function<void(const std::string& line)> say;
  };

  PageKeeper(QWebEnginePage& page, const Bridge& bridge, Links links);

  // From the page's loss until its next load has finished.
  bool lost() const { return lost_; }

 private:
  void lose(const QString& why);
  void watch();

  QWebEnginePage& page_;
  Links links_;
  PageLife life_;
  bool lost_ = false;
  // This program ended the renderer because the page hung.
  bool endingHung_ = false;
  // Tells a probe's answer from one that a lost page's renderer left behind.
  unsigned generation_ = 0;
  QTimer tick_;
  QTimer reload_;
};

}  // namespace bonko
