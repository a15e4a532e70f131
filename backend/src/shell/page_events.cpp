#include "shell/page_events.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace bonko {

void PageEvents::emitEvent(const std::string& event, const std::string& payloadJson) const {
  auto* app = QCoreApplication::instance();
  if (!app) return;
  // The QPointer is read on the main thread only, inside the queued call.
  QMetaObject::invokeMethod(
      app,
      [bridge = bridge_, event, payloadJson] {
        if (bridge) bridge->deliver(event, payloadJson);
      },
      Qt::QueuedConnection);
}

}  // namespace bonko
