#pragma once

#include <QWebEnginePage>

namespace bonko {

// The page of the main window. It never leaves its own origin, not even for
// another file the page does not have: links meant for a new window go to the
// system's default handler instead.
class BonkoPage final : public QWebEnginePage {
  Q_OBJECT

 public:
  BonkoPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;
};

// http:, https:, mailto: and tel: are handed to the system; anything else is
// dropped.
bool isExternallyOpenable(const QUrl& url);

// What the system is handed for `url`: a mailto: link keeps only the fields a
// new message is written from.
QUrl forTheSystem(const QUrl& url);

}  // namespace bonko
