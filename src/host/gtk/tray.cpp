#include "host/gtk/tray.h"

#include <libayatana-appindicator/app-indicator.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/gtk/gtk_host.h"
#include "lib/private_files.h"

namespace velkin::gtk {

std::string menu_label_text(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string mnemonic_text(const std::string& shown) {
  std::string out;
  for (char c : shown) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

GtkTrayItem::GtkTrayItem(GtkHost& host, std::string id, GtkWidget* item)
    : host_(host), id_(std::move(id)), item_(item) {
  g_object_ref(item_);
}

GtkTrayItem::~GtkTrayItem() { g_object_unref(item_); }

namespace {

constexpr char kWantedTip[] = "velkin-tooltip";

// The tooltip an item is to show. Setting a visible widget's tooltip makes GTK ask the X
// server where the pointer is, several round trips each time: with the clock in the label
// that was every second, for a menu nobody has open. So it is set when the menu opens.
void set_wanted_tip(GtkWidget* item, const std::string& tip) {
  g_object_set_data_full(G_OBJECT(item), kWantedTip, g_strdup(tip.c_str()), g_free);
  GtkWidget* menu = gtk_widget_get_parent(item);
  if (menu && gtk_widget_get_visible(menu)) gtk_widget_set_tooltip_text(item, tip.c_str());
}

void apply_wanted_tip(GtkWidget* item, gpointer) {
  auto* tip = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kWantedTip));
  if (!tip) return;
  char* now = gtk_widget_get_tooltip_text(item);
  if (!now || std::strcmp(now, tip) != 0) gtk_widget_set_tooltip_text(item, tip);
  g_free(now);
}

}  // namespace

Status GtkTrayItem::set_text(const std::string& text) {
  // The whole text as the tooltip too, for panels that cut long labels. Every change goes
  // out on the bus to the panel: a label set to what it already says is skipped.
  auto apply = [item = item_, shown = menu_label_text(text)] {
    std::string label = mnemonic_text(shown);
    const char* now = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    auto* tip = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kWantedTip));
    if (now && label == now && tip && shown == tip) return;
    gtk_menu_item_set_label(GTK_MENU_ITEM(item), label.c_str());
    set_wanted_tip(item, shown);
  };
  if (host_.on_main_thread()) {
    apply();
  } else {
    g_object_ref(item_);
    host_.post_main([item = item_, apply] {
      apply();
      g_object_unref(item);
    });
  }
  return {};
}

Status GtkTrayItem::set_enabled(bool enabled) {
  auto apply = [item = item_, enabled] { gtk_widget_set_sensitive(item, enabled); };
  if (host_.on_main_thread()) {
    apply();
  } else {
    g_object_ref(item_);
    host_.post_main([item = item_, apply] {
      apply();
      g_object_unref(item);
    });
  }
  return {};
}

std::string GtkTrayItem::text() const {
  const char* l = gtk_menu_item_get_label(GTK_MENU_ITEM(item_));
  std::string out;
  for (const char* c = l; c && *c; ++c) {
    if (c[0] == '_' && c[1] == '_') ++c;
    out += *c;
  }
  return out;
}

bool GtkTrayItem::enabled() const { return gtk_widget_get_sensitive(item_); }

namespace {

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A folder only this user can enter: the runtime folder must be one, by the base-directory rules.
bool private_folder_of_ours(const char* dir) {
  struct stat st {};
  return dir && dir[0] == '/' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

std::string tray_icon_base() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); private_folder_of_ours(runtime)) return runtime;
  // Read here, not through GLib, which keeps the first value it saw.
  std::string cache;
  if (const char* c = std::getenv("XDG_CACHE_HOME"); c && c[0] == '/') cache = c;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') cache = std::string(home) + "/.cache";
  if (!cache.empty() && !create_private_folders(cache)) return cache;
  return g_get_tmp_dir();
}

void remove_left_tray_folders(const std::string& base, const std::string& prefix, const std::string& icon_file) {
  constexpr auto kSettled = std::chrono::minutes(1);  // younger: maybe another run's, being made
  GDir* dir = g_dir_open(base.c_str(), 0, nullptr);
  if (!dir) return;
  std::vector<std::string> names;
  while (const char* name = g_dir_read_name(dir)) names.emplace_back(name);
  g_dir_close(dir);
  const auto now = std::chrono::system_clock::now();
  for (const auto& name : names) {
    // Exactly the names g_mkdtemp gives: the prefix and six letters or digits.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return g_ascii_isalnum(c); })) {
      continue;
    }
    const std::string folder = base + "/" + name;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - std::chrono::system_clock::from_time_t(st.st_mtime) < kSettled) continue;
    // Only a folder that holds nothing but the icon, which no running tray holds locked.
    GDir* inside = g_dir_open(folder.c_str(), 0, nullptr);
    if (!inside) continue;
    bool only_icon = true;
    while (const char* entry = g_dir_read_name(inside)) only_icon = only_icon && icon_file == entry;
    g_dir_close(inside);
    if (!only_icon) continue;
    const std::string icon = folder + "/" + icon_file;
    int fd = ::open(icon.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      struct stat held {};
      bool free = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
                  ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      if (free) ::unlink(icon.c_str());
      ::close(fd);
      if (!free) continue;
    }
    ::rmdir(folder.c_str());
  }
}

namespace {

struct Activation {
  GtkTray* tray;
  std::string id;
};

}  // namespace

Result<std::shared_ptr<GtkTray>> GtkTray::create(GtkHost& host, TraySpec spec) {
  std::shared_ptr<GtkTray> tray(new GtkTray(host));
  tray->spec_ = std::move(spec);

  // The indicator takes its icon from a file: the PNG goes into a folder of our own
  // (made with a unique name, readable by this user only) in the session's runtime
  // folder, which the system empties at logout. Folders a crashed run left behind go.
  std::string base = tray_icon_base();
  std::string prefix = tray->spec_.id + "-tray-";
  std::string icon_name = tray->spec_.id + "-tray";
  remove_left_tray_folders(base, prefix, icon_name + ".png");
  if (base != g_get_tmp_dir()) remove_left_tray_folders(g_get_tmp_dir(), prefix, icon_name + ".png");
  std::string pattern = base + "/" + prefix + "XXXXXX";
  if (!g_mkdtemp_full(pattern.data(), 0700)) return AppError::internal("cannot create the icon folder: " + pattern);
  tray->icon_dir_ = pattern;
  tray->icon_path_ = tray->icon_dir_ + "/" + icon_name + ".png";
  // Held locked while the tray lives: the lock tells another run's clean-up it is in use.
  tray->icon_fd_ = ::open(tray->icon_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (tray->icon_fd_ < 0 || ::flock(tray->icon_fd_, LOCK_EX) != 0 ||
      !write_all(tray->icon_fd_, tray->spec_.icon.png.data(), tray->spec_.icon.png.size())) {
    return AppError::internal("cannot write the tray icon");
  }

  tray->menu_ = gtk_menu_new();
  g_object_ref_sink(tray->menu_);
  g_signal_connect(tray->menu_, "show", G_CALLBACK(+[](GtkWidget* menu, gpointer) {
                     gtk_container_foreach(GTK_CONTAINER(menu), apply_wanted_tip, nullptr);
                   }),
                   nullptr);
  for (const auto& spec_item : tray->spec_.items) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(mnemonic_text(menu_label_text(spec_item.text)).c_str());
    gtk_widget_set_sensitive(item, spec_item.enabled);
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
          auto* a = static_cast<Activation*>(data);
          a->tray->activate(a->id);
        }),
        new Activation{tray.get(), spec_item.id}, [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
        GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), item);
    gtk_widget_show(item);
    tray->items_.push_back(std::make_shared<GtkTrayItem>(host, spec_item.id, item));
  }

  tray->indicator_ = app_indicator_new_with_path(tray->spec_.id.c_str(), icon_name.c_str(),
                                                 APP_INDICATOR_CATEGORY_APPLICATION_STATUS, tray->icon_dir_.c_str());
  if (!tray->indicator_) return AppError::internal("cannot create the tray icon");
  app_indicator_set_title(tray->indicator_, tray->spec_.tooltip.c_str());
  app_indicator_set_menu(tray->indicator_, GTK_MENU(tray->menu_));
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

GtkTray::~GtkTray() {
  if (indicator_) {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
  }
  items_.clear();
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  if (!icon_path_.empty()) ::unlink(icon_path_.c_str());
  if (!icon_dir_.empty()) ::rmdir(icon_dir_.c_str());
  if (icon_fd_ >= 0) ::close(icon_fd_);
}

std::shared_ptr<TrayItem> GtkTray::item(const std::string& id) {
  for (auto& i : items_) {
    if (i->id() == id) return i;
  }
  return nullptr;
}

Status GtkTray::set_tooltip(const std::string& text) {
  auto apply = [this, text] {
    if (text == spec_.tooltip) return;
    spec_.tooltip = text;
    if (indicator_) app_indicator_set_title(indicator_, text.c_str());
  };
  if (host_.on_main_thread()) apply();
  else host_.post_main(apply);
  return {};
}

std::string GtkTray::tooltip() const { return spec_.tooltip; }

void GtkTray::activate(const std::string& id) {
  if (spec_.on_menu) spec_.on_menu(id);
}

}  // namespace velkin::gtk
