// The desktop host with real windows and web views on the embedded page, the real
// core behind it. Needs a display (run under Xvfb) and a session bus.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/gtk/page_fonts.h"
#include "host_gtk/gtk_host_suite.h"
#include "shell/shell.h"

using namespace velkin;
using namespace velkin::gtk;
using namespace velkin::gtk_test;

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

TEST_F(GtkHostTest, ABatchAnswersEachCallAsItWouldAnswerItAlone) {
  WebKitWebView* v = d().view("main");
  const Json calls = Json::array({
      {{"invoke", "settings_get"}},
      {{"invoke", "no_such_command"}},
      {{"invoke", "settings_set"}, {"args", {{"key", "nope"}, {"value", 1}}}},
      {{"invoke", "settings_set"}, {"args", 5}},
      {{"shell", "start_dragging"}},
      {{"nothing", 1}},
      {{"batch", Json::array({{{"invoke", "settings_get"}}})}},
      {{"invoke", "project_create"}, {"args", {{"name", "Batched"}}}},
      {{"invoke", "projects_list"}},
  });
  Json r = page_call(v, {{"batch", calls}});
  ASSERT_EQ(r["ok"], true) << r.dump();
  ASSERT_EQ(r["value"].size(), calls.size()) << r.dump();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].value("invoke", "").starts_with("project") || calls[i].contains("batch")) continue;
    EXPECT_EQ(r["value"][i], page_call(v, calls[i])) << calls[i].dump();
  }
  // A batch inside a batch is no call.
  EXPECT_EQ(r["value"][6], Json({{"ok", false}, {"error", "invalid message: no command named"}}));
  // Taken in order: the list made after the create holds it.
  ASSERT_EQ(r["value"][7]["ok"], true) << r.dump();
  EXPECT_EQ(r["value"][8]["value"].back()["id"], r["value"][7]["value"]["id"]) << r.dump();
  EXPECT_EQ(page_call(v, {{"batch", Json::array()}}), Json({{"ok", true}, {"value", Json::array()}}));
}

TEST_F(GtkHostTest, AShortAnswerIsNotHeldBehindALongOne) {
  // Calls taken in one turn of the main loop, as the page's calls of one moment arrive: the
  // long answer (over 1 MB) goes after the short one made behind it, and is whole.
  Json many = Json::array();
  for (int i = 0; i < 4000; ++i) many.push_back({{"invoke", "settings_get"}});
  std::vector<std::string> order;
  std::string long_text, short_text;
  // Answered as a value or as its text, whichever the command makes.
  auto call = [&](const Json& message, const char* name, std::string& text) {
    auto done = [&, name](bool ok, std::string t) {
      EXPECT_TRUE(ok) << name;
      order.push_back(name);
      text = std::move(t);
    };
    d().host().handle_page_message("main", "velkin://localhost/index.html", dump_json(message),
                                   [done](bool ok, Json v) { done(ok, dump_json(v)); }, done);
  };
  call({{"batch", many}}, "long", long_text);
  call({{"invoke", "settings_get"}}, "short", short_text);
  call({{"invoke", "settings_get"}}, "short again", short_text);
  ASSERT_TRUE(pump_until([&] { return order.size() == 3; }, 10000)) << ::testing::PrintToString(order);
  EXPECT_EQ(order, (std::vector<std::string>{"short", "short again", "long"}));
  ASSERT_GT(long_text.size(), size_t{1} << 20);
  Json list = Json::parse(long_text);
  ASSERT_EQ(list.size(), many.size());
  EXPECT_EQ(list.back(), Json({{"ok", true}, {"value", Json::parse(short_text)}}));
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

TEST_F(GtkHostTest, EventsGoStraightToTheWebProcessInOrderAlsoWhileItIsBusy) {
  ASSERT_TRUE(pump_until([&] { return d().host().pages_take_events_directly(); }, 5000));
  const char* record = R"(
    window.__seen = [];
    window.__velkinEvent = (n, p) => { const v = JSON.parse(p); window.__seen.push([v.n, v.fill.length]); };
    return true;)";
  for (const char* label : {"main", "focusbar"}) run_js(d().view(label), record);
  // The web process's main thread busy for a while: far more than its socket holds waits here
  // and goes in order once the page takes events again.
  webkit_web_view_evaluate_javascript(d().view("main"), "const end = Date.now() + 700; while (Date.now() < end) {}", -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  constexpr int kEvents = 400;
  const std::string fill(8000, 'x');
  std::thread([&] {
    for (int i = 0; i < kEvents; ++i) (void)d().host().emit("session://tick", {{"n", i}, {"fill", fill}});
  }).join();
  auto seen = [&](const char* label) { return run_js(d().view(label), "return window.__seen.length;"); };
  EXPECT_TRUE(pump_until([&] { return seen("main") == kEvents && seen("focusbar") == kEvents; }, 15000))
      << seen("main") << " " << seen("focusbar");
  for (const char* label : {"main", "focusbar"}) {
    Json got = run_js(d().view(label), "return window.__seen;");
    ASSERT_EQ(got.size(), static_cast<size_t>(kEvents)) << label;
    for (int i = 0; i < kEvents; ++i) {
      ASSERT_EQ(got[i], Json::array({i, 8000})) << label << " " << i;
    }
  }
}

// The engine's collector would wait for tens of MB of its own heap, while what the dead objects
// of each event hold outside it piles up: while events arrive, the heap is collected on a timer.
TEST_F(GtkHostTest, WhileEventsArriveThePagesScriptHeapIsCollected) {
  ASSERT_TRUE(pump_until([&] { return d().host().pages_take_events_directly(); }, 5000));
  const char* drop = R"(
    window.__collected = false;
    window.__registry = new FinalizationRegistry(() => { window.__collected = true; });
    (() => { window.__registry.register({ fill: new Array(64).fill(1) }, 0); })();
    return true;)";
  auto collected = [&](const char* label) { return run_js(d().view(label), "return window.__collected;") == true; };
  // With no event, none. A collection the events of the tests before made due may still come
  // (late on a busy machine), and it comes only once: then a new object stays.
  bool kept = false;
  for (int attempt = 0; attempt < 4 && !kept; ++attempt) {
    run_js(d().view("main"), drop);
    pump_for(2500);
    kept = !collected("main");
  }
  EXPECT_TRUE(kept) << "collected again and again with no event";
  // With a tick now and then, soon.
  auto next_tick = std::chrono::steady_clock::now();
  EXPECT_TRUE(pump_until(
      [&] {
        if (std::chrono::steady_clock::now() >= next_tick) {
          (void)d().host().emit("session://tick", {{"elapsed_ms", 1000}});
          next_tick += std::chrono::milliseconds(200);
        }
        return collected("main");
      },
      10000));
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
