#include "host/gtk/theme.h"

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "lib/case_map.h"

namespace velkin::gtk {

namespace {

Theme g_theme = Theme::System;
// The desktop's colour-scheme preference from the settings portal: 0 none, 1 dark, 2 light.
int g_portal_scheme = 0;
bool g_portal_watched = false;

bool ends_with_dark(const char* name) {
  if (!name) return false;
  std::string_view s(name);
  return s.size() >= 5 && ascii_iequals(s.substr(s.size() - 5), "-dark");
}

// What this program has set over the desktop's values. Only those are reset: a reset
// reloads the whole GTK theme, some 40 ms on the main thread at every start.
bool g_set_theme_name = false;
bool g_set_prefer_dark = false;

void reset_own(GtkSettings* settings, const char* property, bool& set_here) {
  if (!set_here) return;
  gtk_settings_reset_property(settings, property);
  set_here = false;
}

void set_prefer_dark(GtkSettings* settings, gboolean dark) {
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  g_set_prefer_dark = true;
}

void apply_now() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // Back to the desktop's theme name, then override only what the choice needs;
  // the dark preference is set straight to its new value so a page flips once.
  reset_own(settings, "gtk-theme-name", g_set_theme_name);
  switch (g_theme) {
    case Theme::Dark:
      set_prefer_dark(settings, TRUE);
      break;
    case Theme::Light: {
      set_prefer_dark(settings, FALSE);
      char* name = nullptr;
      g_object_get(settings, "gtk-theme-name", &name, nullptr);
      // A theme named "...-dark" makes the pages dark whatever the preference says.
      if (ends_with_dark(name)) {
        g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
        g_set_theme_name = true;
      }
      g_free(name);
      break;
    }
    case Theme::System:
      // XSETTINGS theme names reach GTK by themselves; the portal's preference does not.
      if (g_portal_scheme == 1) set_prefer_dark(settings, TRUE);
      else reset_own(settings, "gtk-application-prefer-dark-theme", g_set_prefer_dark);
      break;
  }
}

int scheme_from_variant(GVariant* v) {
  // Read's value is v(v(u)), ReadOne's and the signal's v(u): unwrap every variant level.
  GVariant* cur = g_variant_ref(v);
  while (g_variant_is_of_type(cur, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(cur);
    g_variant_unref(cur);
    cur = inner;
  }
  int scheme = g_variant_is_of_type(cur, G_VARIANT_TYPE_UINT32) ? static_cast<int>(g_variant_get_uint32(cur)) : 0;
  g_variant_unref(cur);
  return scheme;
}

void on_portal_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                       gpointer) {
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(params, "(&s&sv)", &ns, &key, &value);
  if (g_strcmp0(ns, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0) {
    g_portal_scheme = scheme_from_variant(value);
    if (g_theme == Theme::System) apply_now();
  }
  if (value) g_variant_unref(value);
}

void on_portal_read(GObject* source, GAsyncResult* res, gpointer) {
  GError* error = nullptr;
  GVariant* r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
  if (!r) {
    g_error_free(error);  // no portal: the desktop's GTK settings are all there is
    return;
  }
  // The answer is a tuple of one value.
  GVariant* value = g_variant_get_child_value(r, 0);
  g_portal_scheme = scheme_from_variant(value);
  g_variant_unref(value);
  g_variant_unref(r);
  if (g_theme == Theme::System) apply_now();
}

void watch_portal() {
  if (g_portal_watched) return;
  g_portal_watched = true;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  g_dbus_connection_signal_subscribe(bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings",
                                     "SettingChanged", "/org/freedesktop/portal/desktop",
                                     "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE,
                                     on_portal_changed, nullptr, nullptr);
  // Asynchronous, so a slow or absent portal never holds up start-up.
  g_dbus_connection_call(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                         "org.freedesktop.portal.Settings", "Read",
                         g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, on_portal_read,
                         nullptr);
  g_object_unref(bus);
}

}  // namespace

void apply_theme(Theme theme) {
  g_theme = theme;
  if (theme == Theme::System) watch_portal();
  apply_now();
}

}  // namespace velkin::gtk
