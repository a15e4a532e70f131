#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace bonko {

// Turns SIGTERM, SIGINT and SIGHUP (log-out, service stop, Ctrl+C) into an
// ordinary quit of the event loop, so the page's storage is flushed on the way
// out instead of being lost with a killed process.
class QuitOnSignals final : public QObject {
  Q_OBJECT

 public:
  explicit QuitOnSignals(QObject* parent = nullptr);
  ~QuitOnSignals() override;

 private:
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace bonko
