#include "lib/remote_control.h"

#include <QCoreApplication>
#include <QDateTime>

namespace bonko {
namespace {

// The page takes a request within one turn of its event loop; a page that has
// not answered in this long is stuck or gone, and the caller should hear so.
constexpr int kPageAnswerWaitMs = 5000;

std::string errorLine(const std::string& reason) { return std::string(kReplyErrorPrefix) + reason; }

// Nothing nags while the page is gone: a status bar must not show Bonko as fine.
constexpr const char* kPageLost =
    "Bonko's page has stopped and is being loaded again; try again in a moment";

// Local time with its offset, so that a script or a person reads the moment
// without knowing the machine's time zone.
std::optional<std::string> pausedUntilText(const PageStatus& status) {
  if (!status.isPaused || !status.pausedUntilMs) return std::nullopt;
  const QDateTime moment = QDateTime::fromMSecsSinceEpoch(*status.pausedUntilMs);
  return moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

}  // namespace

RemoteControl::RemoteControl(Links links) : links_(std::move(links)) {
  pageTimeout_.setSingleShot(true);
  pageTimeout_.setInterval(kPageAnswerWaitMs);
  QObject::connect(&pageTimeout_, &QTimer::timeout,
                   [this] { answerWaiting(errorLine("Bonko's page did not answer")); });
  links_.commands.onStatusReported([this] {
    pageTimeout_.stop();
    answerWaiting(std::string(kReplyOk));
  });
}

void RemoteControl::handle(const RemoteCommand& command, SingleInstance::Reply reply) {
  using Kind = RemoteCommand::Kind;
  switch (command.kind) {
    case Kind::Show:
      links_.showWindow();
      reply(std::string(kReplyOk));
      return;
    case Kind::StayHidden:
      reply(std::string(kReplyOk));
      return;
    case Kind::Quit:
      reply(std::string(kReplyOk));
      // The same way out as the tray's Quit, after this turn has sent the reply.
      QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
      return;
    case Kind::Status: {
      if (links_.pageLost && links_.pageLost()) {
        reply(errorLine(kPageLost));
        return;
      }
      const PageStatus& status = links_.commands.pageStatus();
      const IdleReading idle = links_.commands.idleTime();
      reply(statusLine(status, idle.idleSeconds, pausedUntilText(status),
                       links_.commands.storageFailing(), idle.quiet.reason));
      return;
    }
    case Kind::PauseFor:
    case Kind::PauseUntilTomorrow:
    case Kind::Resume:
      passToPage(*pauseRequestPayload(command), std::move(reply));
      return;
  }
}

void RemoteControl::passToPage(const std::string& payload, SingleInstance::Reply reply) {
  const std::string event(kPauseRequestEvent);
  if (links_.pageLost && links_.pageLost()) {
    reply(errorLine(kPageLost));
    return;
  }
  if (!links_.subscriptions.wanted(event)) {
    reply(errorLine("Bonko's page is still loading; try again in a moment"));
    return;
  }
  waiting_.push_back(std::move(reply));
  links_.emitToPage(event, payload);
  if (!pageTimeout_.isActive()) pageTimeout_.start();
}

void RemoteControl::pageLost() {
  pageTimeout_.stop();
  answerWaiting(errorLine(kPageLost));
}

void RemoteControl::answerWaiting(const std::string& line) {
  auto replies = std::move(waiting_);
  waiting_.clear();
  for (auto& reply : replies) reply(line);
}

}  // namespace bonko
