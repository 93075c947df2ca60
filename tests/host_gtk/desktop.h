#pragma once

// The started program for the host's tests: the GTK host with real windows and web
// views on the embedded page, the real core behind it on the scripted platform.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "host/gtk/gtk_host.h"
#include "support/test_app.h"

// Whether GTK found a display; the tests of real windows skip without one.
extern bool g_have_display;

namespace velkin::gtk_test {

// Iterates the main loop until cond holds or the time is up.
bool pump_until(const std::function<bool()>& cond, int timeout_ms = 15000);
void pump_for(int ms);

// Runs an async function body in the page and answers its result as JSON.
Json run_js(WebKitWebView* view, const std::string& body);
// One call through the bridge as the page makes it; answers the host's envelope.
Json page_call(WebKitWebView* view, const Json& message);

class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::string value);
  ~ScopedEnv();

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Windows, pages loaded, setup done, bridge open.
class Desktop {
 public:
  Desktop();
  ~Desktop();

  gtk::GtkHost& host() { return host_; }
  WebKitWebView* view(const std::string& label) { return host_.app_window(label)->web_view(); }
  std::filesystem::path data_dir() const { return dir_.path() / "data" / "com.velkin.desktop"; }
  std::filesystem::path autostart_entry() const { return dir_.path() / "config" / "autostart" / "velkin.desktop"; }

  std::vector<RunEvent> run_events;
  int quit_calls = 0;

 private:
  velkin::testing::TempDir dir_;
  ScopedEnv data_env_;
  ScopedEnv config_env_;
  AppContext context_;
  gtk::GtkHost host_;
  AppRuntime runtime_;
};

}  // namespace velkin::gtk_test
