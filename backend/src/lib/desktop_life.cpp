#include "lib/desktop_life.h"

#include <QSessionManager>
#include <iostream>
#include <variant>

#include "lib/command_line.h"
#include "lib/console_lines.h"

namespace bonko {

InstanceClaim claimInstance(const AppContext& context, bool startInTray) {
  const auto place = channelPlace(context.product.identifier.toStdString());
  if (const auto* none = std::get_if<NoChannelPlace>(&place)) {
    // Without a folder of its own the lock and the channel would be where other
    // users can reach them; two Bonkos would be as bad, so none runs.
    printLine("Bonko cannot make sure it runs only once, so it does not start: " + none->reason);
    return {nullptr, InstanceClaim::Verdict::Refused};
  }
  const RemoteCommand start{startInTray ? RemoteCommand::Kind::StayHidden
                                        : RemoteCommand::Kind::Show};
  auto outcome = SingleInstance::claim(std::get<ChannelPlace>(place), start);
  if (auto* claimed = std::get_if<SingleInstance::Claimed>(&outcome)) {
    return {std::move(claimed->instance), InstanceClaim::Verdict::Run};
  }
  if (const auto* held = std::get_if<SingleInstance::HeldElsewhere>(&outcome)) {
    printLine("Bonko does not start a second time: " + held->reason.toStdString());
    return {nullptr, InstanceClaim::Verdict::Refused};
  }
  if (const auto* failed = std::get_if<SingleInstance::Failed>(&outcome)) {
    printLine("Could not make sure Bonko runs only once: " + failed->reason.toStdString());
    return {nullptr, InstanceClaim::Verdict::Run};
  }
  return {nullptr, InstanceClaim::Verdict::HandedOver};
}

int sendToRunningInstance(const QString& applicationId, const RemoteCommand& command) {
  // Quitting takes a moment (the page and its profile are written and torn down);
  // a script that runs `bonko --quit && bonko` must not find the old one still there.
  constexpr int kQuitWaitMs = 15000;
  const auto found = channelPlace(applicationId.toStdString());
  if (const auto* none = std::get_if<NoChannelPlace>(&found)) {
    printLine("bonko: cannot reach Bonko: " + none->reason);
    return kExitNotRunning;
  }
  const auto& place = std::get<ChannelPlace>(found);
  const auto outcome = SingleInstance::send(place, command);
  if (std::holds_alternative<SingleInstance::NotRunning>(outcome)) {
    printLine("bonko: Bonko is not running");
    return kExitNotRunning;
  }
  if (const auto* silent = std::get_if<SingleInstance::NoAnswer>(&outcome)) {
    printLine("bonko: " + silent->reason.toStdString());
    return kExitNotRunning;
  }
  const auto reply = parseRemoteReply(command, std::get<SingleInstance::Answered>(outcome).line);
  if (!reply) {
    printLine("bonko: the answer on Bonko's channel is not one Bonko gives");
    return kExitNotRunning;
  }
  if (reply->kind == RemoteReply::Kind::Error) {
    printLine("bonko: " + reply->text);
    return kExitNotRunning;
  }
  if (reply->kind == RemoteReply::Kind::Status) {
    std::cout << reply->text << std::endl;
  } else if (command.kind == RemoteCommand::Kind::Quit &&
             !SingleInstance::waitUntilGone(place, kQuitWaitMs)) {
    printLine("bonko: Bonko was asked to quit but is still running");
    return kExitNotRunning;
  }
  return kExitDone;
}

void askSessionManagerNotToRestore(QApplication& app) {
  QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
  });
  QObject::connect(&app, &QGuiApplication::saveStateRequest, [](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
  });
}

}  // namespace bonko
