#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace bonko {

inline constexpr char kAssetScheme[] = "bonko";
inline constexpr char kPageHost[] = "localhost";
inline constexpr char kPageUrl[] = "bonko://localhost/index.html";

// Whether `url` is of the page's own origin, bonko://localhost/, and nothing
// else: another host of the scheme would be an origin of its own, with its own
// storage, and a port or user name makes it another origin too.
bool isPageOrigin(const QUrl& url);

// Whether `url` is of the page's origin and names one of its files.
bool isPageFile(const QUrl& url);

// Must run before the application object exists.
void registerAssetScheme();

// Serves the page compiled into the executable (resource prefix /dist) under
// bonko://localhost/, and nothing under any other host.
class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace bonko
