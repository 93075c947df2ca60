#pragma once

// The tray: an Ayatana AppIndicator with a GTK menu (exported on the session bus as
// a StatusNotifierItem with its D-Bus menu).

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

typedef struct _AppIndicator AppIndicator;

namespace velkin::gtk {

class GtkHost;

// Menu texts follow the Windows menu rules the shell writes them in: "&&" is a
// literal ampersand and a single "&" marks an access key, which GTK menus here do
// not show.
std::string menu_label_text(const std::string& text);

// The label as the menu item gets it: the menu protocol panels read takes a single "_"
// as an access-key mark, so each one is doubled (and the item set to read marks).
std::string mnemonic_text(const std::string& shown);

// Where the tray's icon folder goes: $XDG_RUNTIME_DIR when it is this user's private
// folder, else the user's cache folder, else the temporary folder.
std::string tray_icon_base();

// Removes the icon folders earlier runs left in base: named prefix and six letters or
// digits, this user's, at least a minute old, holding nothing but an icon_file that no
// running tray holds locked. Anything else there is left alone.
void remove_left_tray_folders(const std::string& base, const std::string& prefix, const std::string& icon_file);

class GtkTrayItem final : public TrayItem {
 public:
  GtkTrayItem(GtkHost& host, std::string id, GtkWidget* item);
  ~GtkTrayItem() override;
  std::string id() const override { return id_; }
  Status set_text(const std::string& text) override;
  Status set_enabled(bool enabled) override;
  // Main thread only.
  std::string text() const;
  bool enabled() const;
  GtkWidget* widget() const { return item_; }

 private:
  GtkHost& host_;
  std::string id_;
  GtkWidget* item_;
};

class GtkTray final : public Tray {
 public:
  static Result<std::shared_ptr<GtkTray>> create(GtkHost& host, TraySpec spec);
  ~GtkTray() override;
  std::shared_ptr<TrayItem> item(const std::string& id) override;
  Status set_tooltip(const std::string& text) override;
  // Main thread only: what the tests and the smoke run look at.
  std::vector<std::shared_ptr<GtkTrayItem>> items() const { return items_; }
  std::string tooltip() const;
  std::string icon_path() const { return icon_path_; }
  void activate(const std::string& id);

 private:
  GtkTray(GtkHost& host) : host_(host) {}
  GtkHost& host_;
  TraySpec spec_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::vector<std::shared_ptr<GtkTrayItem>> items_;
  std::string icon_dir_;
  std::string icon_path_;
  int icon_fd_ = -1;  // the icon, locked while the tray lives
};

}  // namespace velkin::gtk
