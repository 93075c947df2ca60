// The tray as a panel sees it, over the session bus. Needs a display and a session bus.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/gtk/tray.h"
#include "host_gtk/gtk_host_suite.h"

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
  char* tip = gtk_widget_get_tooltip_text(tray->items()[0]->widget());
  EXPECT_STREQ(tip, "fix_the_bug & R&D");
  g_free(tip);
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
