#include <gtest/gtest.h>

#include "items/item.h"
#include "items_helpers.h"

namespace velkin {
namespace {

using testing::count;
using testing::ids_of;
using testing::link_project;
using testing::link_repeat;
using testing::link_task;
using testing::make_project_id;
using testing::make_task_id;
using testing::put_item;
using testing::run_sql;
using testing::TestApp;

TEST(ItemLibrary, ValidItemsOldestFirstWithNamesAndUseCounts) {
  TestApp app;
  EXPECT_EQ(app.call("item_library").value, Json::array());

  auto t = make_task_id(app, "t");
  put_item(app, "B", "open", std::nullopt, "url", "https://b.example", 10);
  put_item(app, "A", "open", std::nullopt, "url", "https://a.example", 10);  // same instant: by id
  put_item(app, "C", "command", std::nullopt, std::nullopt, "make", 5);
  put_item(app, "X", "open", std::nullopt, "folder", std::nullopt, 1, "label");  // counts for nothing
  link_task(app, "L1", t, "A", 1, false);  // a disabled link counts like any other
  link_repeat(app, "R", "A");

  auto r = app.call("item_library");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(ids_of(r.value), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(r.value[1]["name"], "a.example");
  EXPECT_EQ(r.value[1]["used_in"], 2);
  EXPECT_EQ(r.value[0]["used_in"], 0);
  EXPECT_TRUE(r.events.empty());

  // The invalid item cannot be deleted, though the lookup by id still finds it.
  auto gone = app.call("item_delete", {{"itemId", "X"}});
  EXPECT_EQ(gone.value, Json({{"code", "not_found"}, {"message", "item not found"}}));
  auto conn = app.db().lock();
  auto found = item_by_id(*conn, "X");
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found->has_value());
}

TEST(ItemDelete, RefusesItemsInUseAndDeletesUnusedOnes) {
  TestApp app;
  auto t1 = make_task_id(app, "t1");
  auto t2 = make_task_id(app, "t2");
  auto p = make_project_id(app, "p");
  put_item(app, "ONE", "command", std::nullopt, std::nullopt, "make");
  put_item(app, "MANY", "command", std::nullopt, std::nullopt, "make test");
  put_item(app, "FREE", "open", std::nullopt, "file", "/tmp/x.txt");
  link_repeat(app, "R", "ONE");
  link_task(app, "L1", t1, "MANY", 1);
  link_task(app, "L2", t2, "MANY", 1, false);
  link_project(app, "L3", p, "MANY", 1);
  run_sql(app,
          "INSERT INTO session (id, task_id, mode, started_at, ended_at, last_heartbeat, created_at, updated_at)"
          " VALUES ('S', ?1, 'open', 1, 2, 2, 1, 2)",
          {t1});
  run_sql(app, "INSERT INTO activity_span (id, session_id, started_at, ended_at, item_id) VALUES ('A', 'S', 1, 2, 'FREE')");

  auto one = app.call("item_delete", {{"itemId", "ONE"}});
  EXPECT_EQ(one.value, Json({{"code", "invalid"},
                             {"message", "this item is used in 1 task/project/repeat; remove it from it first"}}));
  auto many = app.call("item_delete", {{"itemId", "MANY"}});
  EXPECT_EQ(many.message(), "this item is used in 3 tasks/projects/repeats; remove it from them first");
  EXPECT_TRUE(many.events.empty());
  EXPECT_EQ(app.call("item_delete", {{"itemId", "free"}}).message(), "item not found");  // ids match exactly
  EXPECT_TRUE(app.call("item_delete", {}).refused());

  auto ok = app.call("item_delete", {{"itemId", "FREE"}});
  ASSERT_TRUE(ok.ok) << ok.value;
  EXPECT_EQ(ok.value, nullptr);
  EXPECT_EQ(ok.event_names(), std::vector<std::string>{"tasks://changed"});
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM item WHERE id = 'FREE'"), 0);
  // The recorded span keeps its times and loses the item.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span WHERE id = 'A' AND item_id IS NULL AND ended_at = 2"), 1);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM item"), 2);
}

}  // namespace
}  // namespace velkin
