/*
 * Shows and withdraws one desktop notification over D-Bus. show() and withdraw() record what is
 * wanted, and sendNext() turns that into a call, at once or, while a Notify is unanswered, after
 * answered() has dealt with the reply. The id from the reply links the calls: the next Notify
 * passes it as the one to replace, and CloseNotification names it.
 */
#include "platform/linux/dbus/notifications.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "platform/linux/dbus/log_category.h"
#include "platform/linux/dbus/session_bus.h"

namespace bonko {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kApplicationId = QStringLiteral("app.bonko.Bonko");

// A withdrawal at quit waits this long at most for the service.
constexpr int kQuitCloseTimeoutMs = 500;

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QDBusMessage closeMessage(std::uint32_t id) {
  QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                        QStringLiteral("CloseNotification"));
  message << id;
  return message;
}

}  // namespace

FreedesktopNotifier::~FreedesktopNotifier() {
  // With the watcher gone, a late reply can no longer reach answered() on an object being
  // destroyed.
  inFlight_.reset();
  if (shownId_ != 0) {
    (void)sessionBusNow().call(closeMessage(shownId_), QDBus::Block, kQuitCloseTimeoutMs);
  }
}

void FreedesktopNotifier::show(const AlertText& text) {
  queued_ = text;
  wanted_ = true;
  if (!inFlight_) sendNext();
}

void FreedesktopNotifier::withdraw() {
  queued_.reset();
  wanted_ = false;
  if (!inFlight_) sendNext();
}

void FreedesktopNotifier::sendNext() {
  QDBusConnection bus = sessionBusNow();
  // A queued text goes before a close: after withdraw() and show() during one call, the new text
  // replaces the old notification by its id.
  if (queued_) {
    const AlertText text = *queued_;
    queued_.reset();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kApplicationId);
    // The service expects this hint as a byte, so a plain int would carry the wrong D-Bus type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));  // normal
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The title is also the application's name the service shows.
    message.setArguments({fromUtf8(text.title), shownId_, kApplicationId, fromUtf8(text.title),
                          fromUtf8(text.body), QStringList(), hints,
                          static_cast<std::int32_t>(text.untilWithdrawn ? 0 : -1)});
    inFlight_ = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message));
    connect(inFlight_.get(), &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) { answered(call); });
    return;
  }
  // This also runs after each answer, so without the check on wanted_ a notification just shown
  // would be closed.
  if (!wanted_ && shownId_ != 0) {
    // Nothing waits on the answer: a notification already gone is no failure.
    bus.asyncCall(closeMessage(shownId_));
    // Cleared without waiting, so a second withdraw() sends nothing and the next Notify replaces
    // nothing.
    shownId_ = 0;
  }
}

void FreedesktopNotifier::answered(QDBusPendingCallWatcher* call) {
  const QDBusPendingReply<std::uint32_t> reply = *call;
  if (reply.isError()) {
    if (!failing_) {
      qCWarning(lcDbus, "No desktop notification can be shown: %s",
                qPrintable(reply.error().message()));
    }
    failing_ = true;
  } else {
    if (failing_) qCInfo(lcDbus, "Desktop notifications can be shown again");
    failing_ = false;
    shownId_ = reply.value();
  }
  // Deleted later: this runs inside the watcher's own signal.
  inFlight_.release()->deleteLater();
  // inFlight_ is empty by now, so a text queued meanwhile can go out, or the close that had to
  // wait for the id.
  sendNext();
}

}  // namespace bonko
