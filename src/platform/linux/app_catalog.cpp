/*
 * Reads desktop entries to list applications, name programs and find their icons. DesktopIndex
 * keeps a cached list of entries and the folder opener's name, both behind one mutex and both
 * rechecked after kRecheck. LinuxAppCatalog reads the entries afresh for its list but goes through
 * the index for icons: entry to icon name, icon name to theme file, file to RGBA pixels. The theme
 * name comes from GSettings, or else from GTK's settings file.
 */
#include "platform/linux/app_catalog.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "lib/foreign_file.h"
#include "platform/linux/icon_theme.h"

namespace fs = std::filesystem;

namespace velkin::linux_platform {

namespace {

constexpr auto kRecheck = std::chrono::seconds(5);

// The fallback applies only when PATH is unset; a PATH set to nothing is passed on empty.
std::string path_env() {
  const char* p = std::getenv("PATH");
  return p ? p : "/usr/local/bin:/usr/bin:/bin";
}

std::vector<std::pair<std::string, std::chrono::nanoseconds>> folder_stamps() {
  std::vector<std::pair<std::string, std::chrono::nanoseconds>> out;
  for (const auto& d : xdg_data_dirs()) {
    fs::path apps = d / "applications";
    std::error_code ec;
    auto t = fs::last_write_time(apps, ec);
    // A folder that cannot be read is stamped -1, so its later appearance counts as a change. The
    // path is part of the stamp, so a different set of data folders counts too.
    out.emplace_back(apps.string(), ec ? std::chrono::nanoseconds(-1) : t.time_since_epoch());
  }
  return out;
}

std::string canonical_or_self(const std::string& p) {
  std::error_code ec;
  auto c = fs::canonical(p, ec);
  // A path that cannot be resolved stands for itself, so it can still be compared.
  return ec ? p : c.string();
}

// settings.ini of GTK 3, when no settings schema answers.
std::string theme_from_settings_ini() {
  fs::path file;
  // Only an absolute XDG_CONFIG_HOME counts, and once it is taken HOME is not tried, even if the
  // file is missing there.
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && c[0] == '/') file = fs::path(c) / "gtk-3.0" / "settings.ini";
  else if (const char* h = std::getenv("HOME"); h && *h) file = fs::path(h) / ".config" / "gtk-3.0" / "settings.ini";
  else return {};
  // GTK's own settings: a few lines.
  auto text = read_foreign_file(file, 1u << 20);
  if (!text) return {};
  std::istringstream in(std::move(*text));
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // Group headers are not looked at, so the first line with this key wins. Blanks and double
    // quotes around the value are stripped below.
    if (key != "gtk-icon-theme-name") continue;
    std::string value = line.substr(eq + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '"')) value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '"' || value.back() == '\r')) value.pop_back();
    return value;
  }
  return {};
}

}  // namespace

// Takes mutex_ itself, so callers must not hold it. The list is never changed after it is
// published: a refresh swaps in a new one, and callers go on reading the one they hold without the
// lock.
std::shared_ptr<const std::vector<DesktopIndex::App>> DesktopIndex::current() {
  std::lock_guard lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  if (apps_ && now - checked_ < kRecheck) return apps_;
  checked_ = now;
  // Taken before the entries are read: a change during the reading then leaves an older stamp
  // behind, and the next check reads again.
  auto stamps = folder_stamps();
  if (apps_ && stamps == stamps_) return apps_;
  auto apps = std::make_shared<std::vector<App>>();
  for (auto& a : desktop_applications(xdg_data_dirs(), messages_locale(), path_env())) {
    std::string canonical = canonical_or_self(a.program);
    apps->push_back(App{std::move(a), std::move(canonical)});
  }
  apps_ = std::move(apps);
  stamps_ = std::move(stamps);
  return apps_;
}

// Each pass covers the whole list before a looser one begins, so an exact path match wins over an
// earlier entry that shares only the file name. The entry is returned as a copy that outlives a
// refresh.
std::optional<DesktopIndex::App> DesktopIndex::find(const std::string& program_path, bool exact) {
  auto apps = current();
  for (const auto& a : *apps) {
    if (a.app.program == program_path) return a;
  }
  // Matches through links: if /usr/bin/foo links to /opt/foo/foo, either path finds an entry that
  // starts the other.
  std::string canonical = canonical_or_self(program_path);
  for (const auto& a : *apps) {
    if (a.canonical == canonical) return a;
  }
  std::string file = fs::path(program_path).filename().string();
  if (exact || file.empty()) return std::nullopt;
  for (const auto& a : *apps) {
    // Both spellings are tried, as a link and the program it leads to may have different file
    // names.
    if (fs::path(a.canonical).filename() == file || fs::path(a.app.program).filename() == file) return a;
  }
  return std::nullopt;
}

std::optional<std::string> DesktopIndex::app_name(const std::string& program_path) {
  auto app = find(program_path);
  if (!app) return std::nullopt;
  return app->app.name;
}

std::optional<std::string> DesktopIndex::folder_opener_name() {
  std::lock_guard lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  // opener_known_ lets the absence of a handler be cached too; an empty folder_opener_ alone could
  // not tell "none" from "not asked yet".
  if (opener_known_ && now - opener_checked_ < kRecheck) return folder_opener_;
  opener_checked_ = now;
  opener_known_ = true;
  folder_opener_.reset();
  if (GAppInfo* info = g_app_info_get_default_for_type("inode/directory", FALSE)) {
    // The name belongs to info, so it is copied before the reference is dropped.
    if (const char* name = g_app_info_get_name(info); name && *name) folder_opener_ = name;
    g_object_unref(info);
  }
  return folder_opener_;
}

std::optional<IconImage> load_icon_file(const std::string& file, int size) {
  // Themes' largest icons, drawn ones with many paths, stay under a few MB.
  auto bytes = read_foreign_file(file, 16u << 20);
  if (!bytes) return std::nullopt;
  GError* error = nullptr;
  // The stream borrows the bytes without copying, so they must outlive it; decoding is finished
  // before either goes away.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes->data(), static_cast<gssize>(bytes->size()), nullptr);
  // TRUE keeps the proportions: a 64 by 32 image asked for at 32 comes out as 32 by 16.
  GdkPixbuf* loaded = gdk_pixbuf_new_from_stream_at_scale(stream, size, size, TRUE, nullptr, &error);
  g_object_unref(stream);
  if (!loaded) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  // Either branch yields a reference of its own, so loaded can be released right after.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_has_alpha(loaded) ? g_object_ref(loaded) : gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  if (!pixbuf) return std::nullopt;
  std::optional<IconImage> out;
  // The copy below relies on four 8-bit channels per pixel; other layouts give no image.
  if (gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
      gdk_pixbuf_get_n_channels(pixbuf) == 4) {
    IconImage image;
    image.width = static_cast<uint32_t>(gdk_pixbuf_get_width(pixbuf));
    image.height = static_cast<uint32_t>(gdk_pixbuf_get_height(pixbuf));
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    image.rgba.reserve(size_t(image.width) * image.height * 4);
    for (uint32_t y = 0; y < image.height; ++y) {
      // Rows may be padded to the stride, so each is copied by its pixel width alone, leaving the
      // result tightly packed.
      const guint8* row = pixels + size_t(y) * stride;
      image.rgba.insert(image.rgba.end(), row, row + size_t(image.width) * 4);
    }
    if (image.width > 0 && image.height > 0) out = std::move(image);
  }
  g_object_unref(pixbuf);
  return out;
}

std::string desktop_icon_theme() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source) {
    // Looked up first because g_settings_new aborts the process when the schema is not installed;
    // reading a key the schema lacks is fatal as well.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (schema) {
      bool has_key = g_settings_schema_has_key(schema, "icon-theme");
      g_settings_schema_unref(schema);
      if (has_key) {
        GSettings* settings = g_settings_new("org.gnome.desktop.interface");
        char* theme = g_settings_get_string(settings, "icon-theme");
        std::string out = theme ? theme : "";
        g_free(theme);
        g_object_unref(settings);
        // An empty setting falls through to the settings file.
        if (!out.empty()) return out;
      }
    }
  }
  return theme_from_settings_ini();
}

LinuxAppCatalog::LinuxAppCatalog(std::shared_ptr<DesktopIndex> index) : index_(std::move(index)) {}

std::vector<AppEntry> LinuxAppCatalog::app_entries() {
  // Read afresh on every call: the picker asks once per page life.
  std::vector<AppEntry> out;
  for (auto& a : desktop_applications(xdg_data_dirs(), messages_locale(), path_env())) {
    out.push_back(AppEntry{std::move(a.name), std::move(a.program)});
  }
  return out;
}

// The index lookup is not exact, so an entry sharing only the file name can supply the icon.
std::optional<IconImage> LinuxAppCatalog::icon_image(const std::string& path) {
  std::string icon;
  if (auto app = index_->find(path); app && app->app.icon) icon = *app->app.icon;
  // Programs without an entry often install an icon of their own name.
  if (icon.empty()) icon = fs::path(path).filename().string();
  // Asked once: settings objects are best not made anew on every worker thread.
  static const std::string theme = desktop_icon_theme();
  // The same 32 is load_icon_file's default size, so the file chosen for that size is also scaled
  // to it. The theme is read once per process, so a later change shows after a restart.
  auto file = find_icon(default_icon_search(theme), icon, 32);
  if (!file) return std::nullopt;
  return load_icon_file(file->string());
}

}  // namespace velkin::linux_platform
