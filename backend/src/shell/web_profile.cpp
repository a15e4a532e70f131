#include "shell/web_profile.h"

#include <QStandardPaths>
#include <QWebEngineSettings>

#include "shell/asset_scheme.h"

namespace bonko {

std::unique_ptr<QWebEngineProfile> makePersistentProfile(QWebEngineUrlSchemeHandler& assets) {
  auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("bonko"));
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  profile->setPersistentStoragePath(data + QStringLiteral("/webengine"));
  profile->setCachePath(cache + QStringLiteral("/webengine"));
  // Every asset comes out of the executable: a disk cache would only copy it.
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setSpellCheckEnabled(false);
  profile->installUrlSchemeHandler(kAssetScheme, &assets);

  auto* settings = profile->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  return profile;
}

}  // namespace bonko
