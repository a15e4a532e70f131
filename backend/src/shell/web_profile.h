#pragma once

#include <QWebEngineProfile>
#include <memory>

namespace bonko {

// The named, on-disk profile that keeps the page's local storage across starts,
// under the user's data directory.
std::unique_ptr<QWebEngineProfile> makePersistentProfile(QWebEngineUrlSchemeHandler& assets);

}  // namespace bonko
