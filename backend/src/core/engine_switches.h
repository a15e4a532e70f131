#pragma once

#include <string>
#include <string_view>

namespace bonko {

// The web engine's switches (`flags`, separated by spaces, the user's own
// among them) with one more of Blink's settings (`name=value`). The engine
// keeps only the last `--blink-settings` it is given, and of a setting named
// twice in it, the last: the setting goes first into the last one the user
// gave, so that each of theirs still holds, even one of the same name.
std::string withBlinkSetting(std::string_view flags, std::string_view setting);

}  // namespace bonko
