// What the desktop says of animations: KDE keeps it in its configuration files,
// GNOME (and the desktops built on its settings) in GSettings.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/motion_setting.h"
#include "platform/linux/gsettings_value.h"
#include "platform/platform.h"

namespace bonko {
namespace {

std::optional<bool> gnomeAnimationsOff() {
  const std::optional<bool> enabled =
      gsettingsBoolean("org.gnome.desktop.interface", "enable-animations");
  if (!enabled) return std::nullopt;
  return !*enabled;
}

std::vector<std::filesystem::path> configFolders() {
  std::vector<std::filesystem::path> folders;
  const char* home = std::getenv("XDG_CONFIG_HOME");
  if (home && *home) {
    folders.emplace_back(home);
  } else if (const char* user = std::getenv("HOME"); user && *user) {
    folders.emplace_back(std::filesystem::path(user) / ".config");
  }
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string_view list = dirs && *dirs ? dirs : "/etc/xdg";
  while (!list.empty()) {
    const auto colon = list.find(':');
    if (colon != 0) folders.emplace_back(std::string(list.substr(0, colon)));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return folders;
}

// The user's own file first, then the system's: the first that says wins.
std::optional<bool> kdeAnimationsOffInConfig() {
  for (const auto& folder : configFolders()) {
    std::ifstream file(folder / "kdeglobals", std::ios::binary);
    if (!file) continue;
    std::ostringstream text;
    text << file.rdbuf();
    if (auto off = kdeAnimationsOff(text.str())) return off;
  }
  return std::nullopt;
}

}  // namespace

bool desktopAsksForLessMotion() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  const bool kde = desktops && isKdeDesktop(desktops);
  return (kde ? kdeAnimationsOffInConfig() : gnomeAnimationsOff()).value_or(false);
}

}  // namespace bonko
