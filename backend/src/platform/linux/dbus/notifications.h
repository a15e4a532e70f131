#pragma once

#include <QDBusPendingCallWatcher>
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/desktop_notifier.h"

namespace bonko {

// The freedesktop notification service (`org.freedesktop.Notifications`) on the
// session bus as it is now. One notification at a time: each is sent replacing
// the one before by its id, and withdrawn with `CloseNotification`. One call is in
// flight at a time, so a replacement always knows the id it replaces; what is
// asked meanwhile is sent when the answer comes, only the newest text. Without a
// service every call fails at once: one warning per outage (`bonko.dbus`), and
// nothing else changes. Main thread only.
class FreedesktopNotifier final : public QObject, public DesktopNotifier {
 public:
  FreedesktopNotifier() = default;
  // A notification still shown is withdrawn: it would speak of a program gone.
  ~FreedesktopNotifier() override;

  void show(const AlertText& text) override;
  void withdraw() override;

 private:
  void sendNext();
  void answered(QDBusPendingCallWatcher* call);

  std::optional<AlertText> queued_;
  bool wanted_ = false;
  // The service's id of the notification shown, 0 for none.
  std::uint32_t shownId_ = 0;
  bool failing_ = false;
  std::unique_ptr<QDBusPendingCallWatcher> inFlight_;
};

}  // namespace bonko
