// The host's start, exit and main-loop hand-off, and where it keeps the user's data.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "host_gtk/gtk_host_suite.h"
#include "shell/shell.h"

using namespace velkin;
using namespace velkin::gtk;
using namespace velkin::gtk_test;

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
