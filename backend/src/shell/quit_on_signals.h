#pragma once

#include <QObject>
#include <memory>

namespace bonko {

// Turns the system's requests to end the program (SIGTERM, SIGINT and SIGHUP on
// Linux; Ctrl+C, a closed console, log-off and shut-down on Windows) into an
// ordinary quit of the event loop, so the page's storage is flushed on the way
// out instead of being lost with a killed process. Lives on the main thread from
// before the loop starts until after the window and its profile are gone.
class QuitOnSignals final : public QObject {
  Q_OBJECT

 public:
  explicit QuitOnSignals(QObject* parent = nullptr);
  ~QuitOnSignals() override;

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
};

}  // namespace bonko
