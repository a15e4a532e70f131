#pragma once

namespace bonko {

// Hands the web engine the switches the program needs, on top of any the user set
// in QTWEBENGINE_CHROMIUM_FLAGS. Must run before the application object exists.
void configureWebEngine();

}  // namespace bonko
