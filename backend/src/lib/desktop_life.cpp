#include "lib/desktop_life.h"

#include <QSessionManager>
#include <iostream>
#include <variant>

#include "lib/command_line.h"
#include "lib/console_lines.h"

namespace bonko {

std::unique_ptr<SingleInstance> claimInstance(const AppContext& context, bool startInTray,
                                              bool& handedOver) {
  handedOver = false;
  const RemoteCommand start{startInTray ? RemoteCommand::Kind::StayHidden
                                        : RemoteCommand::Kind::Show};
  auto outcome =
      SingleInstance::claim(instanceDir(), instanceName(context.product.identifier), start);
  if (auto* claimed = std::get_if<SingleInstance::Claimed>(&outcome)) {
    return std::move(claimed->instance);
  }
  if (const auto* failed = std::get_if<SingleInstance::Failed>(&outcome)) {
    printLine("Could not make sure Bonko runs only once: " + failed->reason.toStdString());
    return nullptr;
  }
  handedOver = true;
  return nullptr;
}

int sendToRunningInstance(const QString& applicationId, const RemoteCommand& command) {
  // Quitting takes a moment (the page and its profile are written and torn down);
  // a script that runs `bonko --quit && bonko` must not find the old one still there.
  constexpr int kQuitWaitMs = 15000;
  const QString dir = instanceDir();
  const QString name = instanceName(applicationId);
  const auto outcome = SingleInstance::send(dir, name, command);
  if (std::holds_alternative<SingleInstance::NotRunning>(outcome)) {
    printLine("bonko: Bonko is not running");
    return kExitNotRunning;
  }
  if (const auto* silent = std::get_if<SingleInstance::NoAnswer>(&outcome)) {
    printLine("bonko: " + silent->reason.toStdString());
    return kExitNotRunning;
  }
  const std::string& line = std::get<SingleInstance::Answered>(outcome).line;
  if (line.starts_with(kReplyErrorPrefix)) {
    printLine("bonko: " + line.substr(kReplyErrorPrefix.size()));
    return kExitNotRunning;
  }
  if (command.kind == RemoteCommand::Kind::Status) {
    std::cout << line << std::endl;
  } else if (command.kind == RemoteCommand::Kind::Quit &&
             !SingleInstance::waitUntilGone(dir, name, kQuitWaitMs)) {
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
