#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

#include "bonko_version.h"
#include "core/do_not_disturb.h"
#include "shell/window_config.h"

namespace bonko {

// Names the desktop file, the icons, the AppStream entry, the autostart entry and
// the instance lock alike.
inline constexpr char kApplicationId[] = "app.bonko.Bonko";

struct ProductInfo {
  QString name = QStringLiteral("Bonko");
  QString version = QStringLiteral(BONKO_VERSION);
  QString description = QStringLiteral("Back to work focus app");
  QString identifier = QString::fromLatin1(kApplicationId);
};

// Everything fixed about the application, built once before the event loop.
struct AppContext {
  ProductInfo product;
  WindowConfig mainWindow;
  QImage defaultWindowIcon;  // 16x16 RGBA
  // The desktop's Do Not Disturb, null for none. Set on the main thread once the
  // application object exists (a source listens to the desktop through the event
  // loop, so it must not belong to the short-lived building thread).
  std::unique_ptr<DoNotDisturbSource> doNotDisturb;
};

struct ContextError {
  QString message;
};

// Builds the context on a short-lived thread with an 8 MiB stack, so building it
// can never exhaust the main thread's stack; waits for it.
std::optional<AppContext> buildAppContext(ContextError& error);

}  // namespace bonko
