#include "shell/asset_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "shell/log_categories.h"

namespace bonko {
namespace {

QString resourceFor(const QString& urlPath) {
  const QString path =
      urlPath.isEmpty() || urlPath == "/" ? QStringLiteral("/index.html") : urlPath;
  return QStringLiteral(":/dist") + path;
}

QByteArray mimeTypeFor(const QString& path) {
  // Module scripts are refused unless served as JavaScript; the extension
  // database knows every asset type the page build produces.
  const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  QByteArray name = type.name().toUtf8();
  if (name == "application/javascript" || name == "application/x-javascript") {
    name = "text/javascript";
  }
  if (name.startsWith("text/")) name += ";charset=utf-8";
  return name;
}

}  // namespace

bool isPageOrigin(const QUrl& url) {
  return url.isValid() && url.scheme() == QLatin1String(kAssetScheme) &&
         url.host() == QLatin1String(kPageHost) && url.port() == -1 && url.userInfo().isEmpty();
}

bool isPageFile(const QUrl& url) {
  if (!isPageOrigin(url)) return false;
  const QString path = url.path(QUrl::FullyDecoded);
  return !path.contains(QStringLiteral("..")) && QFileInfo(resourceFor(path)).isFile();
}

void registerAssetScheme() {
  QWebEngineUrlScheme scheme(kAssetScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // CORS lets the page load its module scripts; the origin stays a plain (not
  // secure) one.
  scheme.setFlags(QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!isPageOrigin(url)) {
    qCWarning(lcShell).noquote() << "Refused to serve" << url.toDisplayString()
                                 << "(not the page's origin)";
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  if (job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString path = url.path(QUrl::FullyDecoded);
  if (path.contains(QStringLiteral(".."))) {
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  const QString resource = resourceFor(path);
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* body = new QBuffer(job);  // owned by the job, which outlives the read
  body->setData(file.readAll());
  body->open(QIODevice::ReadOnly);
  job->reply(mimeTypeFor(resource), body);
}

}  // namespace bonko
