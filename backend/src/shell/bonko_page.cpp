#include "shell/bonko_page.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

#include "core/mailto_link.h"
#include "shell/asset_scheme.h"
#include "shell/log_categories.h"

namespace bonko {

bool isExternallyOpenable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

QUrl forTheSystem(const QUrl& url) {
  if (url.scheme().toLower() != QLatin1String("mailto")) return url;
  const std::string kept =
      mailtoWithMessageFieldsOnly(url.toString(QUrl::FullyEncoded).toStdString());
  return QUrl::fromEncoded(QByteArray::fromStdString(kept));
}

BonkoPage::BonkoPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
    // Not adopting the request leaves the new window unopened.
    if (isExternallyOpenable(request.requestedUrl())) {
      QDesktopServices::openUrl(forTheSystem(request.requestedUrl()));
    }
  });
}

bool BonkoPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/,
                                        bool isMainFrame) {
  // The page holds the command bridge, and the engine hands the channel's
  // transport to whatever document the main frame shows next: another host of
  // the page's own scheme (an origin of its own, with its own storage), a file,
  // the web, or the engine's error page for a file the page does not have.
  // Refused, the page stays as it is, its nag loop running. (An empty document,
  // about:blank, is never asked about; the page keeper brings the page back.)
  if (isPageFile(url)) return true;
  qCWarning(lcShell).noquote() << "Refused to show" << url.toDisplayString()
                               << (isMainFrame ? "in place of the page" : "in a frame of the page");
  return false;
}

void BonkoPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                         const QString& message, int lineNumber,
                                         const QString& sourceId) {
  // Into the log under the page's category; the page's own text is escaped and
  // cut there, whatever it holds.
  // A script run from outside (the developer tools) has no source.
  const QString line = sourceId.isEmpty()
                           ? message
                           : QStringLiteral("%1 (%2:%3)").arg(message, sourceId).arg(lineNumber);
  switch (level) {
    case InfoMessageLevel:
      qCInfo(lcPage).noquote() << line;
      break;
    case WarningMessageLevel:
      qCWarning(lcPage).noquote() << line;
      break;
    case ErrorMessageLevel:
      qCCritical(lcPage).noquote() << line;
      break;
  }
}

}  // namespace bonko
