/*
 * Asks items_status about tasks and projects whose rows are written straight into the database,
 * then checks the answer and how the windows were looked at. The fake lister supplies the open
 * windows and records the listings made, while the fake launcher says which commands run. Both
 * must be set up before the call, because the statuses are worked out from them during it.
 */
#include <gtest/gtest.h>

#include "items_helpers.h"

namespace velkin {
namespace {

using testing::browser_window;
using testing::fake_launcher;
using testing::fake_lister;
using testing::link_project;
using testing::link_task;
using testing::make_project_id;
using testing::make_task_id;
using testing::put_item;
using testing::TestApp;
using Listing = FakeWindowLister::Listing;

// One status as "owner item status" text, the owner marked t: or p:.
std::vector<std::string> statuses(const Json& list) {
  // An entry with a null task_id is taken as a project's, so its project_id must then be a string.
  // For example, task T with item URL open becomes "t:T URL open".
  std::vector<std::string> out;
  for (const auto& s : list) {
    std::string owner = s["task_id"].is_null() ? "p:" + s["project_id"].get<std::string>()
                                               : "t:" + s["task_id"].get<std::string>();
    out.push_back(owner + " " + s["item_id"].get<std::string>() + " " + s["status"].get<std::string>());
  }
  return out;
}

TEST(ItemsStatus, NothingAskedListsOnceWithoutDetection) {
  TestApp app;
  auto r = app.call("items_status", {{"taskIds", Json::array()}, {"projectIds", Json::array()}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value, Json::array());
  EXPECT_EQ(fake_lister(app).listings(), (std::vector<Listing>{{false, false}}));
  // Both lists are required: an empty one is fine, a left-out one is refused.
  EXPECT_TRUE(app.call("items_status", {{"taskIds", Json::array()}}).refused());
}

TEST(ItemsStatus, EveryEntryOfEveryOwnerFromOneLook) {
  TestApp app;
  auto p = make_project_id(app, "p");
  auto t = make_task_id(app, "t", {{"project_id", p}});
  put_item(app, "URL", "open", std::nullopt, "url", "https://a.example/docs");
  put_item(app, "CMD", "command", std::nullopt, std::nullopt, "make");
  put_item(app, "OFF", "open", "/usr/bin/gedit", "file", "/home/me/x.txt", 1, std::nullopt, "gedit");
  put_item(app, "APP", "open", "/usr/bin/gimp", std::nullopt, std::nullopt, 1, std::nullopt, "gimp");
  link_project(app, "lp1", p, "URL", 1);
  // A disabled link in a project still gets a status, and the answer below has OFF for the
  // project. The task, which belongs to that project, does not get it.
  link_project(app, "lp2", p, "OFF", 2, false);
  link_task(app, "lt1", t, "URL", 1);  // also in the project: once for the task
  link_task(app, "lt2", t, "CMD", 2);
  link_task(app, "lt3", t, "APP", 3);
  fake_lister(app).set({browser_window("firefox", "http://www.a.example/docs/")});
  fake_launcher(app).set_running_items({"CMD"});

  // The ids are answered in the order given, tasks before projects. The repeated task is answered
  // twice, and unknown ids add nothing and cause no error.
  auto r = app.call("items_status", {{"taskIds", {t, "missing", t}}, {"projectIds", {p, "missing"}}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(statuses(r.value), (std::vector<std::string>{
                                   "t:" + t + " URL open", "t:" + t + " CMD open", "t:" + t + " APP not_open",
                                   "t:" + t + " URL open", "t:" + t + " CMD open", "t:" + t + " APP not_open",
                                   "p:" + p + " URL open", "p:" + p + " OFF not_open"}));
  EXPECT_EQ(dump_json(r.value[0]),
            R"({"task_id":")" + t + R"(","project_id":null,"item_id":"URL","status":"open"})");
  // One listing, with address reading because of the web-address entries.
  EXPECT_EQ(fake_lister(app).listings(), (std::vector<Listing>{{false, true}}));
  // Asking for statuses changes nothing, so no event goes out.
  EXPECT_TRUE(r.events.empty());
}

TEST(ItemsStatus, CommandsOnlyNeedNoDetectionAndAreUnknownWhenNotRunning) {
  TestApp app;
  auto t = make_task_id(app, "t");
  put_item(app, "CMD", "command", std::nullopt, std::nullopt, "make");
  put_item(app, "DIR", "open", std::nullopt, "folder", "/home/me", 1);
  link_task(app, "l1", t, "CMD", 1);
  link_task(app, "l2", t, "DIR", 2, false);  // disabled: no status, no detection
  auto r = app.call("items_status", {{"taskIds", {t}}, {"projectIds", Json::array()}});
  // No window can be matched to a command, so one the launcher does not report as running is
  // "unknown" rather than "not_open".
  EXPECT_EQ(statuses(r.value), std::vector<std::string>{"t:" + t + " CMD unknown"});
  EXPECT_EQ(fake_lister(app).listings(), (std::vector<Listing>{{false, false}}));
}

TEST(ItemsStatus, AFailedProjectReadIsTheAnswer) {
  TestApp app;
  auto p = make_project_id(app, "p");
  // A link whose sort order is not a number breaks the read of the project's workspace.
  put_item(app, "I", "command", std::nullopt, std::nullopt, "make");
  link_project(app, "l", p, "I", 1);
  testing::run_sql(app, "UPDATE project_item SET sort_order = 'x'");
  auto r = app.call("items_status", {{"taskIds", Json::array()}, {"projectIds", {p}}});
  EXPECT_EQ(r.error_code(), "internal");
  // The rows are read before the windows are listed, so a failed read leaves the lister untouched.
  EXPECT_TRUE(fake_lister(app).listings().empty());
}

}  // namespace
}  // namespace velkin
