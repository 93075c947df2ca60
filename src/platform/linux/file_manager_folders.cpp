#include "platform/linux/file_manager_folders.h"

#include <gio/gio.h>

#include <map>

#include "platform/linux/processes.h"
#include "platform/program_names.h"

namespace velkin::linux_platform {

namespace {

constexpr int kCallTimeoutMs = 500;  // inside the listing's one second

// Object path -> locations, from one file manager; none when it does not tell.
std::optional<std::map<std::string, std::vector<std::string>>> open_locations(GDBusConnection* bus,
                                                                              const std::string& name) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, name.c_str(), "/org/freedesktop/FileManager1", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.freedesktop.FileManager1", "OpenWindowsWithLocations"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  std::map<std::string, std::vector<std::string>> out;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE("a{sas}"))) {
    GVariantIter it;
    g_variant_iter_init(&it, value);
    const char* path = nullptr;
    GVariantIter* uris = nullptr;
    while (g_variant_iter_next(&it, "{&sas}", &path, &uris)) {
      auto& list = out[path];
      const char* uri = nullptr;
      while (g_variant_iter_next(uris, "&s", &uri)) list.emplace_back(uri);
      g_variant_iter_free(uris);
    }
  }
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  return out;
}

}  // namespace

std::optional<FileManagerFolders> FileManagerBusReader::read(std::optional<uint64_t> only_window) {
  // Only file managers are asked, each application once.
  std::map<std::string, std::vector<X11Desktop::GtkAppWindow>> by_bus_name;
  for (auto& w : x11_->gtk_app_windows()) {
    if (only_window && w.window != *only_window) continue;
    auto program = process_program_path(w.pid);
    if (!program || !is_file_manager_exe(image_file_name(*program, PathStyle::Posix), PathStyle::Posix)) continue;
    by_bus_name[w.bus_name].push_back(std::move(w));
  }
  if (by_bus_name.empty()) return FileManagerFolders{};
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  std::vector<ShellWindowEntry> entries;
  for (const auto& [name, windows] : by_bus_name) {
    auto locations = open_locations(bus, name);
    if (!locations) continue;
    for (const auto& w : windows) {
      auto it = locations->find(w.object_path);
      if (it == locations->end()) continue;
      for (const auto& uri : it->second) entries.push_back(ShellWindowEntry{w.window, uri, false});
    }
  }
  g_object_unref(bus);
  return group_folder_windows(entries, only_window, PathStyle::Posix);
}

}  // namespace velkin::linux_platform
