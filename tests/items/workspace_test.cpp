/*
 * Checks how a task's workspace is put together from its project's links and its own, through the
 * workspace_get and project_workspace_get commands and through the direct reads
 * enabled_workspace_entries and enabled_workspace_apps. The fixture gives each test a database
 * with a project, a task in it and items linked to one or both. The tests compare ids, order and
 * flags with the sort_order and enabled values of those links. Tests that read directly create
 * their rows before they take the connection from app.db().lock().
 */
#include <gtest/gtest.h>

#include <set>

#include "items/workspace.h"
#include "items_helpers.h"

namespace velkin {
namespace {

using testing::ids_of;
using testing::link_project;
using testing::link_task;
using testing::make_project_id;
using testing::make_task_id;
using testing::put_item;
using testing::TestApp;

struct Workspaces : ::testing::Test {
  TestApp app;
  std::string project;
  std::string task;

  void SetUp() override {
    project = make_project_id(app, "p");
    task = make_task_id(app, "t", {{"project_id", project}});
    for (const char* id : {"P1", "P2", "P3", "T1", "T2", "BAD"}) {
      put_item(app, id, "command", std::nullopt, std::nullopt, std::string("run ") + id);
    }
    // BAD becomes an open item with neither app_path nor target. Its links sort first in both
    // lists (500 and 5), so a read that let it through would show it at the head of the ids.
    testing::run_sql(app, "UPDATE item SET kind = 'open', target = NULL WHERE id = 'BAD'");
    link_project(app, "lp1", project, "P1", 1024);
    link_project(app, "lp2", project, "P2", 2048, false);
    link_project(app, "lp3", project, "P3", 3072);
    link_project(app, "lpb", project, "BAD", 500);
    // The task links P2 (disabled in the project) and P3 (enabled there) again.
    link_task(app, "lt2", task, "P2", 10);
    link_task(app, "lt3", task, "P3", 20);
    link_task(app, "lt1", task, "T1", 30, false);
    link_task(app, "ltb", task, "BAD", 5);
  }
};

TEST_F(Workspaces, TaskWorkspaceIsTheProjectsItemsThenItsOwn) {
  auto r = app.call("workspace_get", {{"taskId", task}});
  ASSERT_TRUE(r.ok) << r.value;
  // Project links come first whatever their numbers: 1024, 2048, 3072, then the task's own 10, 20,
  // 30. P2 and P3 are linked twice and listed twice, because this read keeps duplicates and
  // disabled links.
  EXPECT_EQ(ids_of(r.value), (std::vector<std::string>{"P1", "P2", "P3", "P2", "P3", "T1"}));
  EXPECT_EQ(r.value[0]["read_only"], true);
  EXPECT_EQ(r.value[3]["read_only"], false);
  EXPECT_EQ(r.value[1]["enabled"], false);
  EXPECT_EQ(r.value[3]["sort_order"], 10.0);
  // Counts the links to the item: P2 has lp2 and lt2, while T1 below has just lt1.
  EXPECT_EQ(r.value[1]["used_in"], 2);
  EXPECT_EQ(dump_json(r.value[5]),
            R"({"read_only":false,"id":"T1","kind":"command","app_path":null,"target_kind":null,"target":"run T1",)"
            R"("label":null,"match_app":null,"created_at":1,"updated_at":1,"name":"run T1","enabled":false,)"
            R"("sort_order":30.0,"used_in":1})");

  auto p = app.call("project_workspace_get", {{"projectId", project}});
  ASSERT_TRUE(p.ok) << p.value;
  EXPECT_EQ(ids_of(p.value), (std::vector<std::string>{"P1", "P2", "P3"}));
  // The same link is read-only when seen from the task but editable when seen from the project
  // that owns it.
  EXPECT_EQ(p.value[0]["read_only"], false);
}

TEST_F(Workspaces, EnabledEntriesKeepEachItemOnceAndRenumber) {
  auto conn = app.db().lock();
  auto e = enabled_workspace_entries(*conn, task);
  ASSERT_TRUE(e.ok());
  std::vector<std::string> ids;
  std::vector<double> orders;
  std::vector<bool> read_only;
  for (const auto& w : *e) {
    ids.push_back(w.id);
    orders.push_back(w.sort_order);
    read_only.push_back(w.read_only);
  }
  // P2 is disabled in the project, so the task's own enabled link is the one kept.
  EXPECT_EQ(ids, (std::vector<std::string>{"P1", "P3", "P2"}));
  // The links' own numbers 1024, 3072 and 10 would put P2 first if sorted again, so the merged
  // list is numbered from 0.
  EXPECT_EQ(orders, (std::vector<double>{0.0, 1.0, 2.0}));
  EXPECT_EQ(read_only, (std::vector<bool>{true, true, false}));
}

// The lean read of the activity summary agrees with the full one, for this fixture and
// for a task alone, one without links and one that does not exist.
TEST_F(Workspaces, EnabledAppsAgreeWithTheEnabledEntries) {
  // A distinct match_app per item makes the set comparison below tell items apart, and lets it
  // dereference match_app.
  testing::run_sql(app, "UPDATE item SET match_app = 'App-' || id");
  auto alone = make_task_id(app, "alone");
  link_task(app, "la", alone, "T2", 1);
  auto bare = make_task_id(app, "bare");
  auto conn = app.db().lock();
  for (const auto& id : {task, alone, bare}) {
    auto full = enabled_workspace_entries(*conn, id);
    auto lean = enabled_workspace_apps(*conn, id);
    ASSERT_TRUE(full.ok() && lean.ok());
    std::set<std::string> want, got;
    for (const auto& w : *full) want.insert(*w.match_app);
    got.insert(lean->match_apps.begin(), lean->match_apps.end());
    EXPECT_EQ(got, want) << id;
    EXPECT_EQ(lean->has_entries, !full->empty()) << id;
  }
  auto missing = enabled_workspace_apps(*conn, "nope");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(display_app_error(missing.error()), "task not found");
}

TEST_F(Workspaces, TiesFollowCreationThenLinkId) {
  auto other = make_task_id(app, "other");
  // All three links share sort_order 7, and the last argument is the creation time. T2 (1) comes
  // first; the other two tie at 2, so link id "a" (P1) goes before "b" (T1).
  link_task(app, "b", other, "T1", 7, true, 2);
  link_task(app, "c", other, "T2", 7, true, 1);
  link_task(app, "a", other, "P1", 7, true, 2);
  auto r = app.call("workspace_get", {{"taskId", other}});
  EXPECT_EQ(ids_of(r.value), (std::vector<std::string>{"T2", "P1", "T1"}));
  EXPECT_EQ(app.call("workspace_get", {{"taskId", make_task_id(app, "empty")}}).value, Json::array());
}

TEST_F(Workspaces, UnknownOwners) {
  EXPECT_EQ(app.call("workspace_get", {{"taskId", "nope"}}).value,
            Json({{"code", "not_found"}, {"message", "task not found"}}));
  EXPECT_EQ(app.call("project_workspace_get", {{"projectId", "nope"}}).message(), "project not found");
  EXPECT_TRUE(app.call("workspace_get", {{"taskId", 5}}).refused());
}

}  // namespace
}  // namespace velkin
