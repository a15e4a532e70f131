// What the desktop says of animations: KDE keeps it in its configuration files,
// GNOME (and the desktops built on its settings) in GSettings.
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/motion_setting.h"
#include "platform/platform.h"

namespace bonko {
namespace {

struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Without GNOME's schemas installed the key does not exist and nothing is
// said: asking GSettings for a schema it does not know would end the program.
std::optional<bool> gnomeAnimationsOff() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
  if (!source) return std::nullopt;
  const std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
      g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE));
  if (!schema || !g_settings_schema_has_key(schema.get(), "enable-animations")) {
    return std::nullopt;
  }
  const std::unique_ptr<GSettings, ObjectUnref> settings(
      g_settings_new_full(schema.get(), nullptr, nullptr));
  return !g_settings_get_boolean(settings.get(), "enable-animations");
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
