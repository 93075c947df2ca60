// The tray as a panel sees it, over the session bus. Needs a display and a session bus.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/gtk/tray.h"
#include "host_gtk/gtk_host_suite.h"
#include "support/temp_dir.h"

using namespace velkin;
using namespace velkin::gtk;
using namespace velkin::gtk_test;

namespace {

// One D-Bus call to our own connection, answered while the main loop runs.
GVariant* call_self(const char* path, const char* interface, const char* method, GVariant* args) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  struct Answer {
    GVariant* value = nullptr;
    bool done = false;
  } answer;
  g_dbus_connection_call(
      bus, g_dbus_connection_get_unique_name(bus), path, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr,
      +[](GObject* source, GAsyncResult* res, gpointer data) {
        auto* a = static_cast<Answer*>(data);
        a->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, nullptr);
        a->done = true;
      },
      &answer);
  pump_until([&] { return answer.done; }, 6000);
  g_object_unref(bus);
  return answer.value;
}

// The labels of the tray menu as a panel reads them: the menu the status notifier item
// points at, over the menu protocol.
std::vector<std::string> exported_menu_labels() {
  std::vector<std::string> out;
  GVariant* menu = call_self("/org/ayatana/NotificationItem/velkin", "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"));
  if (!menu) return out;
  GVariant* inner = nullptr;
  g_variant_get(menu, "(v)", &inner);
  std::string path = g_variant_get_string(inner, nullptr);
  g_variant_unref(inner);
  g_variant_unref(menu);
  const char* none[] = {nullptr};
  GVariant* layout = call_self(path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                               g_variant_new("(ii^as)", 0, -1, none));
  if (!layout) return out;
  GVariant* root = g_variant_get_child_value(layout, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* item = g_variant_get_variant(boxed);
    GVariant* props = g_variant_get_child_value(item, 1);
    const char* label = nullptr;
    if (g_variant_lookup(props, "label", "&s", &label)) out.emplace_back(label);
    g_variant_unref(props);
    g_variant_unref(item);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(layout);
  return out;
}

}  // namespace

TEST_F(GtkHostTest, TrayHasTheFiveItemsAndIcon) {
  auto tray = d().host().tray();
  ASSERT_TRUE(tray);
  std::vector<std::tuple<std::string, std::string, bool>> items;
  for (auto& i : tray->items()) items.emplace_back(i->id(), i->text(), i->enabled());
  EXPECT_EQ(items, (std::vector<std::tuple<std::string, std::string, bool>>{{"current", "No active session", false},
                                                                             {"toggle", "Pause", false},
                                                                             {"stop", "Stop", false},
                                                                             {"open", "Open Velkin", true},
                                                                             {"quit", "Quit", true}}));
  EXPECT_EQ(tray->tooltip(), "Velkin");
  // The icon is the program's own PNG.
  std::ifstream in(tray->icon_path(), std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, build_app_context().default_window_icon.png);
  // Texts set from another thread arrive on the main thread.
  std::thread([&] { (void)tray->item("current")->set_text("Write R&&D notes"); }).join();
  EXPECT_TRUE(pump_until([&] { return tray->items()[0]->text() == "Write R&D notes"; }, 2000));
  (void)tray->item("current")->set_text("No active session");
  // "Open Velkin" shows the main window.
  ASSERT_TRUE(d().host().app_window("main")->hide());
  tray->activate("open");
  EXPECT_TRUE(pump_until([&] { return d().host().window_visible("main"); }, 3000));
}

// The icon goes into a private folder of the session's runtime folder (else the cache
// folder), gone with the tray; what a crashed run left there is removed, and nothing else.
TEST_F(GtkHostTest, TrayIconFolderIsCleanedUpAndLeftoversGo) {
  namespace fs = std::filesystem;
  velkin::testing::TempDir root;
  fs::path runtime = root.path() / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.string());
  ScopedEnv cache_env("XDG_CACHE_HOME", (root.path() / "cache").string());

  auto folder = [&](const std::string& name, const std::vector<std::string>& files, bool old = true) {
    fs::path f = runtime / name;
    fs::create_directories(f);
    for (const auto& file : files) std::ofstream(f / file) << "x";
    if (old) fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::hours(1));
    return f;
  };
  fs::path crashed = folder("velkin-test-tray-Ab12Cd", {"velkin-test-tray.png"});
  fs::path empty = folder("velkin-test-tray-Zz99zz", {});
  fs::path young = folder("velkin-test-tray-Young1", {"velkin-test-tray.png"}, false);  // maybe one being made
  fs::path more = folder("velkin-test-tray-More12", {"velkin-test-tray.png", "notes.txt"});
  fs::path other = folder("velkin-test-tray-keep-me", {"velkin-test-tray.png"});
  fs::path held = folder("velkin-test-tray-Held12", {"velkin-test-tray.png"});
  int lock = ::open((held / "velkin-test-tray.png").c_str(), O_RDONLY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);  // a running tray's
  fs::last_write_time(held, fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::create_directory_symlink(more, runtime / "velkin-test-tray-Link12");

  TraySpec spec;
  spec.id = "velkin-test";  // beside the desktop's own tray on the bus
  spec.tooltip = "Velkin";
  spec.icon = build_app_context().default_window_icon;
  std::string dir;
  {
    auto tray = GtkTray::create(d().host(), spec);
    ASSERT_TRUE(tray) << display_app_error(tray.error());
    fs::path icon = (*tray)->icon_path();
    dir = icon.parent_path().string();
    EXPECT_EQ(icon.parent_path().parent_path(), runtime);
    EXPECT_EQ(icon.filename(), "velkin-test-tray.png");
    EXPECT_EQ(fs::status(icon.parent_path()).permissions() & fs::perms::mask, fs::perms::owner_all);
    EXPECT_EQ(fs::status(icon).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_FALSE(fs::exists(empty));
    for (const auto& kept : {young, more, other, held}) EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(runtime / "velkin-test-tray-Link12"));
    EXPECT_TRUE(fs::exists(more / "velkin-test-tray.png"));
  }
  EXPECT_FALSE(fs::exists(dir));
  ::close(lock);

  // A runtime folder others may enter is not used: the cache folder is, made private.
  fs::permissions(runtime, fs::perms(0755), fs::perm_options::replace);
  {
    auto tray = GtkTray::create(d().host(), spec);
    ASSERT_TRUE(tray) << display_app_error(tray.error());
    fs::path icon = (*tray)->icon_path();
    EXPECT_EQ(icon.parent_path().parent_path(), root.path() / "cache");
    EXPECT_EQ(fs::status(root.path() / "cache").permissions() & fs::perms::mask, fs::perms::owner_all);
    dir = icon.parent_path().string();
  }
  EXPECT_FALSE(fs::exists(dir));
}

// The menu protocol reads one "_" as an access-key mark: the labels a panel gets keep
// every underscore of the task's title, and the item's tooltip holds the whole text.
TEST_F(GtkHostTest, TrayLabelsReachThePanelAsWritten) {
  auto tray = d().host().tray();
  ASSERT_TRUE(tray);
  (void)tray->item("current")->set_text("fix_the_bug && R&&D");
  std::vector<std::string> labels;
  EXPECT_TRUE(pump_until([&] {
    labels = exported_menu_labels();
    return !labels.empty() && labels[0] == "fix__the__bug & R&D";
  }, 5000)) << ::testing::PrintToString(labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"fix__the__bug & R&D", "Pause", "Stop", "Open Velkin", "Quit"}));
  EXPECT_EQ(tray->items()[0]->text(), "fix_the_bug & R&D");
  // The tooltip is there once the menu opens.
  GtkWidget* menu = gtk_widget_get_parent(tray->items()[0]->widget());
  ASSERT_TRUE(menu);
  gtk_widget_show(menu);
  char* tip = gtk_widget_get_tooltip_text(tray->items()[0]->widget());
  EXPECT_STREQ(tip, "fix_the_bug & R&D");
  g_free(tip);
  gtk_widget_hide(menu);
  (void)tray->item("current")->set_text("No active session");
}

// Each second of a paused session sets the same label again: nothing goes to the panel then.
TEST_F(GtkHostTest, TrayLabelSetToTheSameTextIsNotSentAgain) {
  auto tray = d().host().tray();
  ASSERT_TRUE(tray);
  GtkWidget* item = tray->items()[0]->widget();
  int changes = 0;
  gulong id = g_signal_connect(item, "notify::label", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer n) {
                                 ++*static_cast<int*>(n);
                               }), &changes);
  for (const char* text : {"Write notes \u00b7 0:05", "Write notes \u00b7 0:05", "Write notes \u00b7 0:06"}) {
    (void)tray->item("current")->set_text(text);
  }
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(tray->items()[0]->text(), "Write notes \u00b7 0:06");
  g_signal_handler_disconnect(item, id);
  (void)tray->item("current")->set_text("No active session");
}
