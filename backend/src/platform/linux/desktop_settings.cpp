// What the desktop asks of programs, from GSettings. The schemas are looked up
// before any key is read: GLib aborts the process on a schema or key it does not
// know, and a desktop other than GNOME may have neither.
#include <gio/gio.h>

#include <memory>

#include "platform/platform.h"

namespace bonko {
namespace {

struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// The boolean `key` of `schemaId`; false when the desktop does not have it.
bool desktopBoolean(const char* schemaId, const char* key) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
  if (!source) return false;
  const std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
      g_settings_schema_source_lookup(source, schemaId, TRUE));
  if (!schema || !g_settings_schema_has_key(schema.get(), key)) return false;
  const std::unique_ptr<GSettingsSchemaKey, void (*)(GSettingsSchemaKey*)> found(
      g_settings_schema_get_key(schema.get(), key), g_settings_schema_key_unref);
  if (!g_variant_type_equal(g_settings_schema_key_get_value_type(found.get()),
                            G_VARIANT_TYPE_BOOLEAN)) {
    return false;
  }
  const std::unique_ptr<GSettings, ObjectUnref> settings(
      g_settings_new_full(schema.get(), nullptr, nullptr));
  return g_settings_get_boolean(settings.get(), key) != FALSE;
}

}  // namespace

bool desktopShowsSounds() {
  return desktopBoolean("org.gnome.desktop.wm.preferences", "visual-bell");
}

}  // namespace bonko
