#include "platform/linux/dbus/idle_source.h"

#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QString>
#include <cstdlib>
#include <functional>
#include <utility>

#include "core/answered_idle_time.h"
#include "platform/linux/dbus/presence_flags.h"

namespace bonko {
namespace {

Q_LOGGING_CATEGORY(lcIdle, "bonko.idle")

// The page asks once a second; its timer's jitter must not make every other
// question wait for the next second.
constexpr auto kQuestionSpacing = std::chrono::milliseconds(900);

// Only looking up who serves a name is awaited (once per serving connection):
// a bus that hangs must not freeze the window for D-Bus's default 25 s.
constexpr int kLookupTimeoutMs = 250;

bool meansNoAnswerInTime(const QString& errorName) {
  return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
         errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

// A number from a bus peer: the reply's first argument.
std::optional<qulonglong> numberIn(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return std::nullopt;
  }
  bool ok = false;
  const qulonglong value = reply.arguments().constFirst().toULongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// The idle time a desktop service gives on the bus, asked without waiting: at
// most one question out, about once a second, and meanwhile what its answers
// said, counted on by the clock (`AnsweredIdleTime`), so a service slow to
// answer never makes the user look present. Main thread only.
class AskedIdleSource final : public IdleSource {
 public:
  // The idle milliseconds a reply says, or nothing for a reply that does not fit.
  using Interpret = std::function<std::optional<std::uint64_t>(const QDBusMessage& reply)>;

  AskedIdleSource(QDBusConnection bus, QDBusMessage question, Interpret interpret,
                  QuestionPace::Now now, QString name)
      : bus_(std::move(bus)),
        question_(std::move(question)),
        interpret_(std::move(interpret)),
        now_(std::move(now)),
        pacer_(kQuestionSpacing),
        name_(std::move(name)) {}

  std::optional<std::uint64_t> idleMilliseconds() override {
    const auto now = now_();
    // A bus that is gone cannot be asked: what it said counts for nothing now.
    if (!bus_.isConnected()) {
      answers_ = AnsweredIdleTime{};
      return std::nullopt;
    }
    if (pacer_.tryStart(now)) ask(now);
    if (answers_.longSilenceBegins(now)) {
      qCWarning(lcIdle).noquote() << name_ << "has not answered for"
                                  << AnsweredIdleTime::kLongSilence.count()
                                  << "s; the idle time counts on from its last answer";
    }
    return answers_.at(now);
  }

  bool answerComing() const override { return answers_.answerComing(); }

 private:
  void ask(QuestionPace::Clock::time_point asked) {
    answers_.asked(asked);
    pending_ = startCall(bus_, question_);
    // The watcher is the lambda's context: it goes with this source.
    QObject::connect(
        pending_.get(), &QDBusPendingCallWatcher::finished, pending_.get(),
        [this, asked](QDBusPendingCallWatcher* done) { replied(done->reply(), asked); });
  }

  void replied(const QDBusMessage& reply, QuestionPace::Clock::time_point asked) {
    pacer_.finished();
    const auto now = now_();
    if (reply.type() == QDBusMessage::ErrorMessage) {
      // Nobody owns the name, or the peer refuses: no answer. Slowness is not.
      if (meansNoAnswerInTime(reply.errorName())) {
        answers_.unanswered(asked, now);
      } else {
        answers_.refused(asked, now);
      }
    } else if (auto idle = interpret_(reply)) {
      answers_.answered(*idle, asked, now);
    } else {
      answers_.refused(asked, now);
    }
    releaseLater(pending_);
  }

  QDBusConnection bus_;
  QDBusMessage question_;
  Interpret interpret_;
  QuestionPace::Now now_;
  QuestionPace pacer_;
  QString name_;
  AnsweredIdleTime answers_;
  std::unique_ptr<QDBusPendingCallWatcher> pending_;
};

// Whether `sender` (a unique connection name) also holds KDE's screen saver
// name; nullopt when the bus does not say.
std::optional<bool> heldByKdeScreenSaver(QDBusConnection& bus, const QString& sender) {
  auto call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
  call << QStringLiteral("org.kde.screensaver");
  QDBusMessage reply = bus.call(call, QDBus::Block, kLookupTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage &&
      reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    return false;
  }
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return std::nullopt;
  }
  return reply.arguments().first().toString() == sender;
}

// GetSessionIdleTime's answer in milliseconds. The unit is learnt once per
// serving connection: a screen saver that is replaced (another desktop's, or
// the same one restarted) is asked about again.
class ScreenSaverUnit {
 public:
  explicit ScreenSaverUnit(QDBusConnection bus) : bus_(std::move(bus)) {}

  std::optional<std::uint64_t> milliseconds(const QDBusMessage& reply) {
    const auto value = numberIn(reply);
    if (!value) return std::nullopt;
    if (!unit_ || reply.service() != unitLearntFrom_) {
      const auto kde = heldByKdeScreenSaver(bus_, reply.service());
      const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
      unit_ = screenSaverIdleTimeUnit(kde, desktops ? desktops : "");
      // A guess from the desktop's name is made again next time.
      unitLearntFrom_ = kde ? reply.service() : QString();
    }
    return *unit_ == IdleTimeUnit::Seconds ? *value * 1000 : *value;
  }

 private:
  QDBusConnection bus_;
  std::optional<IdleTimeUnit> unit_;
  QString unitLearntFrom_;
};

}  // namespace

IdleTimeUnit screenSaverIdleTimeUnit(std::optional<bool> servedByKde, std::string_view desktops) {
  if (servedByKde) return *servedByKde ? IdleTimeUnit::Milliseconds : IdleTimeUnit::Seconds;
  while (!desktops.empty()) {
    const auto end = desktops.find(':');
    if (desktops.substr(0, end) == "KDE") return IdleTimeUnit::Milliseconds;
    if (end == std::string_view::npos) break;
    desktops.remove_prefix(end + 1);
  }
  return IdleTimeUnit::Seconds;
}

std::unique_ptr<IdleSource> makeMutterIdleSource(QDBusConnection bus, QuestionPace::Now now) {
  auto question = QDBusMessage::createMethodCall(
      QStringLiteral("org.gnome.Mutter.IdleMonitor"),
      QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
      QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
  return std::make_unique<AskedIdleSource>(
      std::move(bus), std::move(question),
      [](const QDBusMessage& reply) -> std::optional<std::uint64_t> { return numberIn(reply); },
      std::move(now), QStringLiteral("GNOME's idle monitor"));
}

std::unique_ptr<IdleSource> makeScreenSaverIdleSource(QDBusConnection bus, QuestionPace::Now now) {
  auto question = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"),
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"));
  auto unit = std::make_shared<ScreenSaverUnit>(bus);
  return std::make_unique<AskedIdleSource>(
      std::move(bus), std::move(question),
      [unit](const QDBusMessage& reply) { return unit->milliseconds(reply); }, std::move(now),
      QStringLiteral("The screen saver service"));
}

std::unique_ptr<IdleSource> makeMutterIdleSource() {
  return makeMutterIdleSource(QDBusConnection::sessionBus(), QuestionPace::Clock::now);
}

std::unique_ptr<IdleSource> makeScreenSaverIdleSource() {
  return makeScreenSaverIdleSource(QDBusConnection::sessionBus(), QuestionPace::Clock::now);
}

}  // namespace bonko
