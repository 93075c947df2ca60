#include "host_gtk/desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/fake/fake_platform.h"
#include "shell/shell.h"

namespace velkin::gtk_test {

// Runs an async function body in the page and answers its result as JSON.
Json run_js(WebKitWebView* view, const std::string& body) {
  std::string error;
  Json value = page_script(view, body, &error);
  EXPECT_EQ(error, "") << body;
  return value;
}

// One call through the bridge as the page makes it; answers the host's envelope.
Json page_call(WebKitWebView* view, const Json& message) {
  Json text = run_js(view, "return await window.webkit.messageHandlers.velkin.postMessage(" +
                               dump_json(Json(dump_json(message))) + ");");
  EXPECT_TRUE(text.is_string()) << text.dump();
  return text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : Json();
}

ScopedEnv::ScopedEnv(const char* name, std::string value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_, old_->c_str(), 1);
  else
    unsetenv(name_);
}

Desktop::Desktop()
    : data_env_("XDG_DATA_HOME", (dir_.path() / "data").string()),
      config_env_("XDG_CONFIG_HOME", (dir_.path() / "config").string()),
      context_(build_app_context()),
      // The pages' script heap collected every second while events arrive, not every minute,
      // however little the memory grew.
      host_(context_, gtk::GtkHostOptions{.script_collection_seconds = 1, .script_collection_growth_kib = 0}),
      runtime_(context_, AppOptions{make_fake_platform(), nullptr}) {
  host_.set_window_event_handler([this](const WindowEvent& e) { return on_window_event(host_, e); });
  host_.set_run_event_handler([this](RunEvent e) {
    run_events.push_back(e);
    runtime_.on_run_event(host_, e);
  });
  host_.set_quit_loop([this] { quit_calls++; });
  host_.create_windows();
  auto setup = runtime_.setup_app(host_);
  EXPECT_TRUE(setup) << (setup ? "" : display_app_error(setup.error()));
  host_.set_ready();
  // The hidden focus bar's page is asked for only once the main page has drawn.
  for (const char* label : {"main", "focusbar"}) {
    WebKitWebView* v = view(label);
    EXPECT_TRUE(pump_until([&] { return webkit_web_view_get_uri(v) != nullptr && !webkit_web_view_is_loading(v); }))
        << label;
  }
}

Desktop::~Desktop() {
  runtime_.on_run_event(host_, RunEvent::Exit);
  host_.shutdown();
}

}  // namespace velkin::gtk_test
