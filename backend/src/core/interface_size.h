#pragma once

#include <optional>
#include <string_view>

namespace bonko {

// How much larger than designed the user wants the window and everything in it:
// a percentage of the designed size. The page stores the choice as its digits.
inline constexpr int kInterfaceSizes[] = {100, 125, 150, 175, 200};
inline constexpr int kDesignedInterfaceSize = 100;
inline constexpr std::string_view kInterfaceSizeStoreKey = "bonko_interface_size";

bool isInterfaceSize(int percent);

// The stored text as the page wrote it; anything else (missing, edited by hand,
// a size no longer offered) is the designed size.
int storedInterfaceSize(std::optional<std::string_view> text);

struct WindowSize {
  int width = 0;
  int height = 0;
};

// The designed window grown by `percent`. A window taller than the screen's
// available height is cut to it (the page then scrolls); the width is kept, so
// the layout's width, which the page's design depends on, stays the same.
WindowSize grownWindowSize(WindowSize designed, int percent, std::optional<int> availableHeight);

// The page's zoom that makes the grown window show the designed layout.
inline double zoomFactorFor(int percent) { return percent / 100.0; }

}  // namespace bonko
