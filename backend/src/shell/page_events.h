#pragma once

#include <QPointer>
#include <string>

#include "shell/bridge.h"

namespace bonko {

// Sends a backend event to the page from any thread: the emission is queued to
// the main thread, where the bridge lives.
class PageEvents {
 public:
  explicit PageEvents(Bridge* bridge) : bridge_(bridge) {}

  void emitEvent(const std::string& event, const std::string& payloadJson) const;

 private:
  QPointer<Bridge> bridge_;
};

}  // namespace bonko
