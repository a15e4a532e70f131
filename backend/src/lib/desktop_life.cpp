#include "lib/desktop_life.h"

#include <QSessionManager>
#include <variant>

#include "lib/console_lines.h"

namespace bonko {

std::unique_ptr<SingleInstance> claimInstance(const AppContext& context, bool startInTray,
                                              bool& handedOver) {
  handedOver = false;
  const auto wish =
      startInTray ? SingleInstance::Wish::StayHidden : SingleInstance::Wish::ShowWindow;
  auto outcome =
      SingleInstance::claim(instanceDir(), instanceName(context.product.identifier), wish);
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

void askSessionManagerNotToRestore(QApplication& app) {
  QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
  });
  QObject::connect(&app, &QGuiApplication::saveStateRequest, [](QSessionManager& manager) {
    manager.setRestartHint(QSessionManager::RestartNever);
  });
}

}  // namespace bonko
