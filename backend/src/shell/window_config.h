#pragma once

#include <QString>

namespace bonko {

// The main window as configured: fixed size, hidden until asked. Only the window
// labelled `label` may call the page's commands.
struct WindowConfig {
  QString label = QStringLiteral("main");
  QString title = QStringLiteral("Bonko");
  int width = 350;
  int height = 500;
};

}  // namespace bonko
