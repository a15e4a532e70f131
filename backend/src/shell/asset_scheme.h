#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace bonko {

inline constexpr char kAssetScheme[] = "bonko";
inline constexpr char kPageUrl[] = "bonko://localhost/index.html";

// Must run before the application object exists.
void registerAssetScheme();

// Serves the page compiled into the executable (resource prefix /dist) under
// bonko://localhost/.
class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace bonko
