#pragma once

namespace bonko {

// Whether an old-style (XEmbed) system tray manager owns the tray selection of the
// default screen. False when there is no X display.
bool xembedTrayPresent();

}  // namespace bonko
