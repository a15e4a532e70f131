#pragma once

#include <optional>
#include <string_view>

namespace bonko {

// Whether `desktops` (XDG_CURRENT_DESKTOP: names separated by colons) names KDE.
bool isKdeDesktop(std::string_view desktops);

// KDE's animation speed in the text of one `kdeglobals` file: `[KDE]`'s
// `AnimationDurationFactor` stretches every animation, and 0 turns them off.
// Answers whether animations are off, or nothing when this file does not say
// (the next file of the configuration's cascade then may).
std::optional<bool> kdeAnimationsOff(std::string_view kdeglobals);

}  // namespace bonko
