#pragma once

#include <QByteArray>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bonko {

// Environment variables set for the web engine and the window system, which read
// them once while they start. Put back afterwards, so that what the program
// starts for the user (a browser for a link in the page) does not inherit them:
// a browser built on the same engine would otherwise run with these switches, or
// without its sandbox.
class EngineEnvironment {
 public:
  void set(const char* name, const QByteArray& value);
  void setUnlessUserDid(const char* name, const QByteArray& value);
  // Puts back what each variable was before (unset if it was unset).
  void restore();

 private:
  struct Change {
    QByteArray name;
    std::optional<QByteArray> before;
  };
  std::vector<Change> changes_;
};

// Hands the web engine the switches the program needs, on top of any the user set
// in QTWEBENGINE_CHROMIUM_FLAGS. Must run before the application object exists;
// restore the result once the first web profile exists. When the engine will run
// without its sandbox, one line to `say` tells why.
EngineEnvironment configureWebEngine(const std::function<void(const std::string&)>& say);

}  // namespace bonko
