#pragma once

// The started program for the host's tests: the GTK host with real windows and web
// views on the embedded page, the real core behind it on the scripted platform.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "host/gtk/gtk_host.h"
#include "host_gtk/page_script.h"
#include "host_gtk/x_input.h"
#include "support/test_app.h"

// Whether GTK found a display; the tests of real windows skip without one.
extern bool g_have_display;

namespace velkin::gtk_test {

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

// A suite whose tests share one desktop with a window manager; skipped without either.
template <typename Suite>
class DesktopSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (g_have_display && window_manager_moves_windows()) desktop_ = new Desktop();
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    if (!g_have_display) GTEST_SKIP() << "no display";
    if (!desktop_) GTEST_SKIP() << "no window manager";
  }
  static Desktop& d() { return *desktop_; }
  static inline Desktop* desktop_ = nullptr;
};

}  // namespace velkin::gtk_test
