#pragma once

#include <sys/types.h>

#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bonko {

class ChildLines;

// A GSettings boolean followed through its change notification, for as long as
// the program runs: a `gsettings monitor` child process prints each change, read
// on the main thread as it comes, and a `gsettings get` child reads the value
// whenever a monitor starts. GSettings in this process would keep GLib's threads
// and a bus connection of its own running all day (see gsettings_value.h).
//
// Where the schema or key is not installed (the first read says nothing) the
// monitor is ended and not started again. A monitor that ends (the bus it
// listens on went away) is started again after a wait that grows from
// `firstRestart` and starts over once one has run for `longestRestart`. Children
// still running are killed and reaped when this goes. Main thread only.
class GsettingsBooleanWatch {
 public:
  struct Options {
    std::string tool = "gsettings";
    std::chrono::milliseconds firstRestart{1000};
    std::chrono::milliseconds longestRestart{60000};
  };

  GsettingsBooleanWatch(std::string schema, std::string key, Options options);
  GsettingsBooleanWatch(std::string schema, std::string key)
      : GsettingsBooleanWatch(std::move(schema), std::move(key), Options{}) {}
  ~GsettingsBooleanWatch();
  GsettingsBooleanWatch(const GsettingsBooleanWatch&) = delete;
  GsettingsBooleanWatch& operator=(const GsettingsBooleanWatch&) = delete;

  // The value as last heard; nothing before the first read's answer, or where
  // the setting is not installed. Asking also notices a monitor that was
  // stopped, which ends no output and would keep its last value for good.
  std::optional<bool> value();

  // The monitor's process, -1 while none runs (for tests that end it).
  pid_t monitorProcess() const;
  // Whether the setting turned out not to be installed and nothing is watched.
  bool givenUp() const { return givenUp_; }

 private:
  void start();
  void monitorLine(const std::string& line);
  void monitorEnded();
  void scheduleRestart();
  void readLine(const std::string& line);
  void readEnded(bool succeeded);

  std::string schema_;
  std::string key_;
  Options options_;
  std::unique_ptr<ChildLines> monitor_;
  std::unique_ptr<ChildLines> read_;
  std::optional<bool> value_;
  std::optional<bool> readAnswer_;
  bool everRead_ = false;
  bool givenUp_ = false;
  bool monitorEndSaid_ = false;
  std::chrono::milliseconds nextRestart_;
  std::chrono::steady_clock::time_point monitorStarted_;
  QTimer restart_;
};

}  // namespace bonko
