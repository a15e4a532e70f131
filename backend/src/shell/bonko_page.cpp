#include "shell/bonko_page.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

#include "shell/asset_scheme.h"

namespace bonko {

bool isExternallyOpenable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

BonkoPage::BonkoPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
    // Not adopting the request leaves the new window unopened.
    if (isExternallyOpenable(request.requestedUrl())) {
      QDesktopServices::openUrl(request.requestedUrl());
    }
  });
}

bool BonkoPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/,
                                        bool isMainFrame) {
  // The page holds the command bridge: a foreign document in the main frame
  // would get it too.
  return !isMainFrame || url.scheme() == kAssetScheme;
}

void BonkoPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                         const QString&) {
  // The page's console stays in the page (readable with the developer tools);
  // standard error is kept for the backend's own few lines.
}

}  // namespace bonko
