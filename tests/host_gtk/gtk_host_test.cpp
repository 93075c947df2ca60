// The desktop host with real windows and web views on the embedded page, the real
// core behind it. Needs a display (run under Xvfb) and a session bus.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/gtk/page_fonts.h"
#include "host/gtk/tray.h"
#include "host_gtk/desktop.h"
#include "shell/shell.h"

using namespace velkin;
using namespace velkin::gtk;
using namespace velkin::gtk_test;
using velkin::testing::TempDir;

namespace {

class GtkHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (g_have_display) desktop_ = new Desktop();
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    if (!g_have_display) GTEST_SKIP() << "no display";
  }
  static Desktop& d() { return *desktop_; }
  static inline Desktop* desktop_ = nullptr;
};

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

TEST_F(GtkHostTest, WindowsStartAsConfigured) {
  auto main = d().host().app_window("main");
  auto bar = d().host().app_window("focusbar");
  ASSERT_TRUE(main && bar);
  EXPECT_STREQ(gtk_window_get_title(main->gtk_window()), "Velkin");
  EXPECT_STREQ(gtk_window_get_title(bar->gtk_window()), "Velkin Focus");
  EXPECT_TRUE(*main->is_visible());
  EXPECT_FALSE(*bar->is_visible());
  EXPECT_TRUE(gtk_window_get_decorated(main->gtk_window()));
  EXPECT_FALSE(gtk_window_get_decorated(bar->gtk_window()));
  EXPECT_FALSE(gtk_window_get_resizable(bar->gtk_window()));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(bar->gtk_window()));
  EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(main->gtk_window()));
  gint w = 0, h = 0;
  gtk_widget_get_size_request(GTK_WIDGET(bar->gtk_window()), &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 72);
  // Both have native windows, the hidden one too.
  EXPECT_EQ(main->native_handle()->kind, NativeHandle::Kind::X11);
  EXPECT_NE(bar->native_handle()->value, 0u);
  EXPECT_EQ(webkit_web_view_get_context(bar->web_view()), webkit_web_view_get_context(main->web_view()));
}

TEST_F(GtkHostTest, EachPageKnowsItsWindowAndRendersItsView) {
  for (const char* label : {"main", "focusbar"}) {
    Json g = run_js(d().view(label), "return window.__VELKIN__;");
    EXPECT_EQ(g["label"], label);
    EXPECT_EQ(g["platform"], "linux");
    EXPECT_EQ(g["version"], "0.2.0");
    // Not writable by the page.
    Json after = run_js(d().view(label), "try { window.__VELKIN__ = {label: 'x'}; } catch (e) {} return window.__VELKIN__.label;");
    EXPECT_EQ(after, label);
  }
  // The main window shows its week board; its layout controls come alive once
  // settings_get was answered over the bridge.
  EXPECT_TRUE(pump_until([&] {
    return run_js(d().view("main"), "const tab = document.getElementById('tab-calendar'); return tab !== null && !tab.disabled;") == Json(true);
  }));
  std::string main_text = run_js(d().view("main"), "return document.body.innerText;").get<std::string>();
  EXPECT_NE(main_text.find("This week"), std::string::npos) << main_text;
  EXPECT_EQ(run_js(d().view("main"),
                   "return document.querySelector('nav[aria-label=\"Main navigation\"] button[aria-label=\"Settings\"]') !== null;"),
            Json(true));
  // The focus bar's page: with no session its title is the product's and its clock stands.
  EXPECT_TRUE(pump_until([&] {
    return run_js(d().view("focusbar"),
                  "return document.querySelector('section[aria-label=\"Velkin focus bar\"]') !== null;") == Json(true);
  }));
  Json bar = run_js(d().view("focusbar"), "return document.body.innerText;");
  EXPECT_NE(bar.get<std::string>().find("Velkin"), std::string::npos) << bar;
  EXPECT_NE(bar.get<std::string>().find("0:00"), std::string::npos) << bar;
  EXPECT_EQ(run_js(d().view("focusbar"), "return location.href;"), "velkin://localhost/index.html?window=focusbar");
}

TEST_F(GtkHostTest, ACommandFromEitherWindowResolves) {
  for (const char* label : {"main", "focusbar"}) {
    Json r = page_call(d().view(label), {{"invoke", "settings_get"}});
    ASSERT_EQ(r["ok"], true) << label << " " << r.dump();
    EXPECT_EQ(r["value"]["ui.theme"], "system") << label;
    EXPECT_EQ(r["value"]["app.launch_at_login"], false) << label;
    // Members arrive in the order the command wrote them.
    std::vector<std::string> keys;
    for (auto& [k, v] : r["value"].items()) keys.push_back(k);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << r["value"].dump();
  }
  // A write from one window is seen from the other.
  Json set = page_call(d().view("focusbar"),
                       {{"invoke", "settings_set"}, {"args", {{"key", "session.pomodoro_minutes"}, {"value", 30}}}});
  ASSERT_EQ(set["ok"], true) << set.dump();
  EXPECT_TRUE(set["value"].is_null());
  Json get = page_call(d().view("main"), {{"invoke", "settings_get"}});
  EXPECT_EQ(get["value"]["session.pomodoro_minutes"], 30);
}

TEST_F(GtkHostTest, FailuresReachThePageAsErrorObjectsOrPlainTextRefusals) {
  WebKitWebView* v = d().view("main");
  struct Case {
    Json message;
    Json error;
  };
  const Case cases[] = {
      {{{"invoke", "settings_set"}, {"args", {{"key", "nope"}, {"value", 1}}}},
       {{"code", "invalid"}, {"message", "unknown setting 'nope'"}}},
      {{{"invoke", "no_such_command"}}, "Command no_such_command not found"},
      {{{"invoke", "Settings_get"}}, "Command Settings_get not found"},
      {{{"invoke", "settings_set"}, {"args", {{"value", 1}}}}, nullptr},  // text: the shell's argument error
      {{{"invoke", "settings_set"}, {"args", 5}}, nullptr},
      {{{"shell", "start_dragging"}}, "start_dragging not allowed on window main"},
      {{{"shell", "open_everything"}}, "shell command open_everything not found"},
      {{{"nothing", 1}}, "invalid message: no command named"},
  };
  for (const auto& c : cases) {
    Json r = page_call(v, c.message);
    EXPECT_EQ(r["ok"], false) << c.message.dump();
    if (c.error.is_null()) {
      ASSERT_TRUE(r["error"].is_string()) << r.dump();
      EXPECT_NE(r["error"].get<std::string>().find("invalid args"), std::string::npos) << r.dump();
    } else {
      EXPECT_EQ(r["error"], c.error) << c.message.dump();
    }
  }
  // A message that is not JSON text at all.
  Json raw = run_js(v, "return await window.webkit.messageHandlers.velkin.postMessage({invoke: 'settings_get'});");
  EXPECT_EQ(Json::parse(raw.get<std::string>())["error"], "invalid message: expected a JSON object");
}

TEST_F(GtkHostTest, ArgumentsAreReadAsEveryHostReadsThem) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string message;
    std::string refusal;
  } cases[] = {
      {R"({"invoke":"app_quit_dismiss","args":{"sessionId":"a","sessionId":"b"}})",
       "invalid args `sessionId` for command `app_quit_dismiss`: duplicate field `sessionId`"},
      {R"({"invoke":"settings_set","args":{"key":"ui.theme","value":)" + deep + "}}",
       "invalid args `value` for command `settings_set`: nesting deeper than 256 levels"},
      {R"({"invoke":"settings_get","args":)" + deep + "}",
       "invalid args for command `settings_get`: nesting deeper than 256 levels"},
      {R"({"invoke":"no_such_command","args":)" + deep + "}", "Command no_such_command not found"},
      {R"({"invoke":"settings_get","invoke":"app_open"})", "invalid message: duplicate field `invoke`"},
      {R"({"invoke":"settings_get","junk":)" + deep + "}", "invalid message: expected a JSON object"},
  };
  for (const auto& c : cases) {
    bool answered = false;
    Json answer;
    d().host().handle_page_message("main", "velkin://localhost/index.html", c.message, [&](bool ok, Json v) {
      EXPECT_FALSE(ok);
      answer = std::move(v);
      answered = true;
    });
    ASSERT_TRUE(pump_until([&] { return answered; }, 5000)) << c.refusal;
    EXPECT_EQ(answer, c.refusal);
  }
  // The same through the page's own channel.
  Json raw = run_js(d().view("main"),
                    "return await window.webkit.messageHandlers.velkin.postMessage(" + dump_json(Json(cases[0].message)) +
                        ");");
  ASSERT_TRUE(raw.is_string()) << raw.dump();
  EXPECT_EQ(Json::parse(raw.get<std::string>())["error"], cases[0].refusal);
}

TEST_F(GtkHostTest, NavigationAwayFromThePageIsRefused) {
  WebKitWebView* v = d().view("focusbar");
  for (const char* target : {"http://127.0.0.1:9/", "data:text/html,<p>x</p>", "file:///etc/passwd", "about:blank"}) {
    webkit_web_view_load_uri(v, target);
    pump_for(200);
    EXPECT_EQ(std::string(webkit_web_view_get_uri(v)), "velkin://localhost/index.html?window=focusbar") << target;
  }
  // Nor can the page itself leave, or open a window.
  run_js(v, "location.href = 'http://127.0.0.1:9/'; window.open('http://127.0.0.1:9/'); return 1;");
  pump_for(300);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(v)), "velkin://localhost/index.html?window=focusbar");
  Json still = page_call(v, {{"invoke", "settings_get"}});
  EXPECT_EQ(still["ok"], true);
}

TEST_F(GtkHostTest, AMessageFromAPageOnAnotherOriginIsRefused) {
  // The host's own check on the sender's address, whatever reached the view.
  for (const char* uri : {"http://127.0.0.1:9/", "data:text/html,x", "http://localhost:1420/index.html",
                          "velkin://localhostx/index.html", "", "file:///index.html"}) {
    bool answered = false;
    Json value;
    bool ok = true;
    d().host().handle_page_message("main", uri, dump_json(Json{{"invoke", "settings_get"}}), [&](bool o, Json v) {
      answered = true;
      ok = o;
      value = std::move(v);
    });
    EXPECT_TRUE(answered) << uri;
    EXPECT_FALSE(ok) << uri;
    EXPECT_EQ(value, "calls are accepted only from the program's own page") << uri;
  }
  // And a real document on another origin, in a view wired to the bridge.
  WebKitWebView* v = d().view("main");
  webkit_web_view_load_alternate_html(v, "<html><body>elsewhere</body></html>", "http://127.0.0.1:9/", nullptr);
  // (The host's own substitute-content load is the one way in; navigation policy sees none of it.)
  ASSERT_TRUE(pump_until([&] { return std::string(webkit_web_view_get_uri(v)).starts_with("http://"); }, 3000));
  pump_until([&] { return !webkit_web_view_is_loading(v); });
  Json r = run_js(v, "return window.__VELKIN__ === undefined;");
  EXPECT_EQ(r, true) << "the window's label is given to our page only";
  Json refused = page_call(v, {{"invoke", "settings_get"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "calls are accepted only from the program's own page");
  webkit_web_view_load_uri(v, "velkin://localhost/index.html");
  EXPECT_TRUE(pump_until([&] {
    return std::string(webkit_web_view_get_uri(v)) == "velkin://localhost/index.html" && !webkit_web_view_is_loading(v);
  }));
}

TEST_F(GtkHostTest, EventsReachEveryPageOrTheOneNamed) {
  const char* record = R"(
    window.__got = [];
    const prev = window.__velkinEvent;
    window.__velkinEvent = (n, p) => { window.__got.push([n, JSON.parse(p)]); };
    return true;)";
  for (const char* label : {"main", "focusbar"}) run_js(d().view(label), record);
  Json payload = {{"state", "running"}, {"note", "</script>\"'\\ \u00e9 \u2028"}};
  ASSERT_TRUE(d().host().emit("session://state", payload));
  ASSERT_TRUE(d().host().emit_to("main", "app://quit", {{"session_id", "S1"}}));
  // From another thread too.
  std::thread([&] { (void)d().host().emit_to("focusbar", "session://tick", {{"elapsed_ms", 5}}); }).join();
  EXPECT_FALSE(d().host().emit("bad name!", nullptr));
  auto count = [&](const char* label) { return run_js(d().view(label), "return window.__got.length;"); };
  EXPECT_TRUE(pump_until([&] { return count("main") == 2 && count("focusbar") == 2; }, 5000));
  // Script results cross into this process without a fixed member order: compare as maps.
  auto unordered = [](const Json& j) { return nlohmann::json::parse(j.dump()); };
  Json main_got = run_js(d().view("main"), "return window.__got;");
  Json bar_got = run_js(d().view("focusbar"), "return window.__got;");
  EXPECT_EQ(unordered(main_got), unordered(Json::array({Json::array({"session://state", payload}),
                                                        Json::array({"app://quit", {{"session_id", "S1"}}})})));
  EXPECT_EQ(unordered(bar_got), unordered(Json::array({Json::array({"session://state", payload}),
                                                       Json::array({"session://tick", {{"elapsed_ms", 5}}})})));
}

// Without the page's own first families on the machine, its stacks start at the system font,
// named by its family, and follow a change of the desktop's font.
TEST_F(GtkHostTest, PagesUseTheSystemFontWhenThePagesFamiliesAreMissing) {
  bool any = false;
  for (const char* f : page_font_families()) any = any || font_family_installed(f);
  if (any) GTEST_SKIP() << "a family the page names is installed here";
  auto shown = [&](const char* label) {
    return run_js(d().view(label), "return getComputedStyle(document.body).fontFamily;");
  };
  auto expect_pages_use = [&](const std::string& family) {
    ASSERT_FALSE(family.empty());
    const std::string want = "\"" + family + "\", system-ui, sans-serif";
    for (const char* label : {"main", "focusbar"}) {
      EXPECT_TRUE(pump_until([&] { return shown(label) == want; })) << label << ": " << shown(label).dump();
    }
  };
  expect_pages_use(system_font_family());
  // The desktop's font changes while the pages are shown: monospace comes out as another family.
  GtkSettings* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-font-name", "Monospace 10", nullptr);
  std::string changed = system_font_family();
  expect_pages_use(changed);
  gtk_settings_reset_property(settings, "gtk-font-name");
  expect_pages_use(system_font_family());
}

TEST_F(GtkHostTest, ThemeSetsWhatThePagesSeeAsTheirColourScheme) {
  auto dark = [&](const char* label) {
    return run_js(d().view(label), "return matchMedia('(prefers-color-scheme: dark)').matches;");
  };
  ASSERT_TRUE(d().host().set_theme(Theme::Dark));
  EXPECT_TRUE(pump_until([&] { return dark("main") == true && dark("focusbar") == true; }, 3000));
  ASSERT_TRUE(d().host().set_theme(Theme::Light));
  EXPECT_TRUE(pump_until([&] { return dark("main") == false && dark("focusbar") == false; }, 3000));
  // Through the setting, as the page changes it.
  Json r = page_call(d().view("main"), {{"invoke", "settings_set"}, {"args", {{"key", "ui.theme"}, {"value", "dark"}}}});
  ASSERT_EQ(r["ok"], true) << r.dump();
  EXPECT_TRUE(pump_until([&] { return dark("main") == true; }, 3000));
  // The page's own style sheet follows: the dark background.
  EXPECT_TRUE(pump_until([&] {
    return run_js(d().view("main"), "return getComputedStyle(document.body).backgroundColor;") == "rgb(17, 17, 20)";
  }, 3000));
  // The bare test display has no desktop preference: following it is light.
  r = page_call(d().view("main"), {{"invoke", "settings_set"}, {"args", {{"key", "ui.theme"}, {"value", "system"}}}});
  ASSERT_EQ(r["ok"], true);
  EXPECT_TRUE(pump_until([&] { return dark("main") == false; }, 3000));
}

TEST_F(GtkHostTest, ClosingHidesTheMainWindowAndLeavesTheFocusBar) {
  auto main = d().host().app_window("main");
  auto bar = d().host().app_window("focusbar");
  ASSERT_TRUE(bar->show());
  pump_for(100);
  gtk_window_close(main->gtk_window());
  gtk_window_close(bar->gtk_window());
  pump_for(200);
  EXPECT_FALSE(*main->is_visible());
  EXPECT_TRUE(*bar->is_visible());
  EXPECT_NE(main->gtk_window(), nullptr);
  // Brought back as a second start does, from another thread as a command would.
  ASSERT_TRUE(bar->hide());
  std::thread([&] { on_second_instance(d().host()); }).join();
  EXPECT_TRUE(pump_until([&] { return *main->is_visible(); }, 3000));
  EXPECT_FALSE(*bar->is_visible());
  // The page survived it all.
  EXPECT_EQ(page_call(main->web_view(), {{"invoke", "settings_get"}})["ok"], true);
}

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

TEST_F(GtkHostTest, SaveDialogRunsOnTheMainThreadWhileTheWorkerWaits) {
  TempDir out;
  SaveDialogRequest request{"main", "JSON", {"json"}, "velkin-export.json"};
  std::optional<std::string> answer;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    answer = d().host().save_dialog(request);
    returned = true;
  });
  // Without a portal the native dialog is GTK's own file chooser, a window of this process.
  GtkFileChooserDialog* dialog = nullptr;
  ASSERT_TRUE(pump_until([&] {
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        dialog = GTK_FILE_CHOOSER_DIALOG(l->data);
    }
    g_list_free(all);
    return dialog != nullptr;
  }));
  EXPECT_FALSE(returned);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  char* name = gtk_file_chooser_get_current_name(chooser);
  EXPECT_STREQ(name, "velkin-export.json");
  g_free(name);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), d().host().app_window("main")->gtk_window());
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  ASSERT_EQ(g_slist_length(filters), 1u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "JSON");
  g_slist_free(filters);

  auto target = (out.path() / "mine.json").string();
  gtk_file_chooser_set_current_folder(chooser, out.path().c_str());
  gtk_file_chooser_set_current_name(chooser, "mine.json");
  // The chooser loads the folder before it accepts a name in it.
  pump_for(500);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  EXPECT_TRUE(pump_until([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(answer, target);

  // Cancelled: nothing.
  std::thread cancel([&] { answer = d().host().save_dialog(request); });
  dialog = nullptr;
  ASSERT_TRUE(pump_until([&] {
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        dialog = GTK_FILE_CHOOSER_DIALOG(l->data);
    }
    g_list_free(all);
    return dialog != nullptr;
  }));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  pump_until([&] { return !answer.has_value(); }, 2000);
  cancel.join();
  EXPECT_FALSE(answer.has_value());
}

namespace {

// The GTK file chooser the native picker shows without a portal, once it is up.
GtkFileChooserDialog* shown_chooser() {
  GtkFileChooserDialog* dialog = nullptr;
  EXPECT_TRUE(pump_until([&] {
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        dialog = GTK_FILE_CHOOSER_DIALOG(l->data);
    }
    g_list_free(all);
    return dialog != nullptr;
  }));
  return dialog;
}

// Starts a page call without waiting for it; the answer's JSON text lands in *out.
void start_page_call(WebKitWebView* view, const Json& message, std::optional<Json>* out) {
  std::string body = "return await window.webkit.messageHandlers.velkin.postMessage(" + dump_json(Json(dump_json(message))) + ");";
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* slot = static_cast<std::optional<Json>*>(data);
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
        Json parsed;
        if (v && jsc_value_is_string(v)) {
          char* text = jsc_value_to_string(v);
          parsed = Json::parse(text ? text : "", nullptr, false);
          g_free(text);
        }
        if (v) g_object_unref(v);
        *slot = parsed;
      },
      out);
}

}  // namespace

TEST_F(GtkHostTest, ThePickerChoosesFoldersOrFilesForTheMainWindowOnly) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "alpha");
  std::filesystem::create_directories(dir.path() / "beta");
  std::optional<Json> answer;
  start_page_call(d().view("main"), {{"shell", "dialog_open"}, {"args", {{"directory", true}, {"multiple", true}, {"filters", Json::array()}}}},
                  &answer);
  GtkFileChooserDialog* dialog = shown_chooser();
  ASSERT_NE(dialog, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), d().host().app_window("main")->gtk_window());
  gtk_file_chooser_set_current_folder(chooser, dir.path().c_str());
  pump_for(500);
  gtk_file_chooser_select_filename(chooser, (dir.path() / "beta").c_str());
  pump_for(300);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(pump_until([&] { return answer.has_value(); }));
  // The answer is a list of paths, also for one.
  EXPECT_EQ(*answer, Json({{"ok", true}, {"value", {(dir.path() / "beta").string()}}}));

  // One file, with the page's filter and title; cancelled answers null.
  answer.reset();
  start_page_call(d().view("main"),
                  {{"shell", "dialog_open"},
                   {"args", {{"filters", {{{"name", "Programs"}, {"extensions", {"exe"}}}}}, {"title", "Choose an app"}}}},
                  &answer);
  dialog = shown_chooser();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Choose an app");
  chooser = GTK_FILE_CHOOSER(dialog);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
  EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  ASSERT_EQ(g_slist_length(filters), 1u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "Programs");
  g_slist_free(filters);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(pump_until([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, Json({{"ok", true}, {"value", nullptr}}));

  Json refused = page_call(d().view("focusbar"), {{"shell", "dialog_open"}, {"args", Json::object()}});
  EXPECT_EQ(refused, Json({{"ok", false}, {"error", "dialog_open not allowed on window focusbar"}}));
  Json bad = page_call(d().view("main"), {{"shell", "dialog_open"}, {"args", {{"filters", {{{"name", "x"}, {"extensions", {"*"}}}}}}}});
  EXPECT_EQ(bad["ok"], false);
}

TEST_F(GtkHostTest, CallsBeforeSetupWaitForIt) {
  // A host whose setup has not run holds the page's calls, then answers them in order.
  AppContext context = build_app_context();
  GtkHost host(context, GtkHostOptions{});
  std::vector<std::string> answers;
  for (const char* name : {"first_unknown", "second_unknown"}) {
    host.handle_page_message("main", "velkin://localhost/index.html", dump_json(Json{{"invoke", name}}),
                             [&](bool, Json v) { answers.push_back(v.get<std::string>()); });
  }
  EXPECT_TRUE(answers.empty());
  host.set_ready();
  EXPECT_EQ(answers, (std::vector<std::string>{"Command first_unknown not found", "Command second_unknown not found"}));
}

TEST_F(GtkHostTest, ExitRequestRaisesTheRequestThenEndsTheLoopOnce) {
  AppContext context = build_app_context();
  GtkHost host(context, GtkHostOptions{});
  std::vector<std::string> order;
  host.set_run_event_handler([&](RunEvent e) { order.push_back(e == RunEvent::ExitRequested ? "request" : "exit"); });
  host.set_quit_loop([&] { order.push_back("quit"); });
  EXPECT_FALSE(host.exit_code());
  std::thread([&] { host.request_exit(3); }).join();
  host.request_exit(0);  // a second request changes nothing
  // Never inline: the caller may hold locks the exit request takes.
  EXPECT_TRUE(order.empty());
  pump_until([&] { return order.size() >= 2; }, 2000);
  pump_for(50);
  EXPECT_EQ(order, (std::vector<std::string>{"request", "quit"}));
  EXPECT_EQ(host.exit_code(), 3);
}

TEST_F(GtkHostTest, PostedClosuresRunOnTheMainThreadInOrder) {
  std::vector<int> seen;
  bool main_thread = true;
  std::thread([&] {
    for (int i = 0; i < 50; ++i) {
      d().host().post_main([&, i] {
        seen.push_back(i);
        main_thread = main_thread && d().host().on_main_thread();
      });
    }
  }).join();
  EXPECT_TRUE(pump_until([&] { return seen.size() == 50; }));
  EXPECT_TRUE(main_thread);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(GtkHostTest, DataFolderAndDatabaseAreWhereTheDesktopKeepsUserData) {
  EXPECT_TRUE(std::filesystem::exists(d().data_dir() / "velkin.db"));
  EXPECT_EQ(*d().host().app_data_dir("com.velkin.desktop"), d().data_dir());
}

TEST_F(GtkHostTest, LaunchAtLoginIsTheDesktopsAutostartEntry) {
  WebKitWebView* v = d().view("main");
  auto set = [&](bool on) {
    Json r = page_call(v, {{"invoke", "settings_set"}, {"args", {{"key", "app.launch_at_login"}, {"value", on}}}});
    EXPECT_EQ(r["ok"], true) << r.dump();
  };
  auto live = [&] { return page_call(v, {{"invoke", "settings_get"}})["value"]["app.launch_at_login"]; };
  const auto entry = d().autostart_entry();
  ASSERT_FALSE(std::filesystem::exists(entry));
  set(true);
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::ifstream in(entry);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("\nExec=\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(live(), true);
  // Switched off by the desktop's own settings: the live answer says so, and setting
  // it off then leaves the entry alone.
  std::ofstream(entry, std::ios::app) << "Hidden=true\n";
  EXPECT_EQ(live(), false);
  set(false);
  EXPECT_TRUE(std::filesystem::exists(entry));
  // On again rewrites it as on; off removes it.
  set(true);
  EXPECT_EQ(live(), true);
  set(false);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(live(), false);
}
