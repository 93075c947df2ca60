/*
 * Checks listing and deleting library items by calling item_library and item_delete on a TestApp,
 * with rows put in place by the helpers or by plain SQL and results read from the answer or
 * counted in the tables. The first two tests fix the answers, order, messages and events. The last
 * two watch used_in, a count that has to agree with the link tables after edits, after a reopen
 * from the same directory, and after a full deletion that succeeds or fails.
 */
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
using testing::TempDir;
using testing::TestApp;

TEST(ItemLibrary, ValidItemsOldestFirstWithNamesAndUseCounts) {
  TestApp app;
  EXPECT_EQ(app.call("item_library").value, Json::array());

  auto t = make_task_id(app, "t");
  // The rows go in as B, A, C with times 10, 10, 5, so the expected C, A, B can come neither from
  // insertion order nor from the time alone.
  put_item(app, "B", "open", std::nullopt, "url", "https://b.example", 10);
  put_item(app, "A", "open", std::nullopt, "url", "https://a.example", 10);  // same instant: by id
  put_item(app, "C", "command", std::nullopt, std::nullopt, "make", 5);
  // A folder item without a target is not valid. With time 1 it would head the list if it were not
  // left out.
  put_item(app, "X", "open", std::nullopt, "folder", std::nullopt, 1, "label");  // counts for nothing
  link_task(app, "L1", t, "A", 1, false);  // a disabled link counts like any other
  link_repeat(app, "R", "A");

  auto r = app.call("item_library");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(ids_of(r.value), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(r.value[1]["name"], "a.example");
  // L1 from the task and R from the repeat make 2; C has no link, and its count is 0 rather than
  // missing.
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
  // FREE gets a recorded span but no link. A span is not a use: it must not stop the deletion
  // below, nor be removed by it.
  run_sql(app,
          "INSERT INTO session (id, task_id, mode, started_at, ended_at, last_heartbeat, created_at, updated_at)"
          " VALUES ('S', ?1, 'open', 1, 2, 2, 1, 2)",
          {t1});
  run_sql(app, "INSERT INTO activity_span (id, session_id, started_at, ended_at, item_id) VALUES ('A', 'S', 1, 2, 'FREE')");

  auto one = app.call("item_delete", {{"itemId", "ONE"}});
  EXPECT_EQ(one.value, Json({{"code", "invalid"},
                             {"message", "this item is used in 1 task/project/repeat; remove it from it first"}}));
  auto many = app.call("item_delete", {{"itemId", "MANY"}});
  // Two task links, one of them disabled, and one project link make 3, which also selects the
  // plural wording; ONE above has a single repeat link.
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

// The use counts are kept by the connection as links come and go, whichever way they go:
// after every change each item's count equals a recount of the link tables, and a count
// made before a restart is made again from the file.
TEST(ItemLibrary, UseCountsFollowEveryChangeOfTheLinks) {
  // Declared before both apps, so the directory is still there when the second app opens what the
  // first one left.
  TempDir dir;
  auto t1 = std::string("T1"), t2 = std::string("T2");
  // want is counted from the three link tables, got is read from used_in. An item missing from the
  // library has no entry in got, though want still has one.
  auto recount = [](TestApp& app) {
    Json want = Json::object(), got = Json::object();
    for (const char* id : {"A", "B"}) {
      want[id] = count(app, std::string("SELECT (SELECT COUNT(*) FROM task_item WHERE item_id = '") + id +
                                "') + (SELECT COUNT(*) FROM project_item WHERE item_id = '" + id +
                                "') + (SELECT COUNT(*) FROM recurrence_item WHERE item_id = '" + id + "')");
    }
    for (const auto& e : app.call("item_library").value) got[e["id"].get<std::string>()] = e["used_in"];
    return std::make_pair(want, got);
  };
  {
    TestApp app(dir.path());
    t1 = make_task_id(app, "t1");
    t2 = make_task_id(app, "t2");
    auto p = make_project_id(app, "p");
    put_item(app, "A", "command", std::nullopt, std::nullopt, "make");
    put_item(app, "B", "command", std::nullopt, std::nullopt, "make test");
    link_task(app, "L1", t1, "A", 1);
    link_task(app, "L2", t2, "A", 2);
    link_task(app, "L3", t2, "B", 3);
    link_project(app, "L4", p, "A", 1);
    link_repeat(app, "R", "B");
    auto [want, got] = recount(app);
    EXPECT_EQ(got, want);
    // A has L1, L2 and L4; B has L3 and R. The literal numbers catch both sides being wrong in the
    // same way.
    EXPECT_EQ(got, Json({{"A", 3}, {"B", 2}}));
  }
  TestApp app(dir.path());
  auto [want, got] = recount(app);
  EXPECT_EQ(got, Json({{"A", 3}, {"B", 2}})) << "counted again at open";

  struct Change {
    const char* what;
    std::string sql;
  };
  // The changes build on each other. From A 3, B 2 the counts go to 2 and 3 when L1 moves, 1 and 2
  // without t2, 0 and 2 without the project, 0 and 1 without the repeat, stay there after the
  // rollback, and end at 0 and 0 without B.
  const std::vector<Change> changes = {
      {"a link moved to another item", "UPDATE task_item SET item_id = 'B' WHERE id = 'L1'"},
      {"a task deleted with its links", "DELETE FROM task WHERE id = '" + t2 + "'"},
      {"a project deleted with its links", "DELETE FROM project"},
      {"a repeat rule deleted with its links", "DELETE FROM recurrence"},
      {"a rolled-back link", "BEGIN; INSERT INTO task_item (id, task_id, item_id, sort_order, enabled, created_at,"
                             " updated_at) VALUES ('L9', '" + t1 + "', 'A', 9, 1, 0, 0); ROLLBACK"},
      {"an item deleted with its links", "DELETE FROM item WHERE id = 'B'"},
  };
  for (const auto& c : changes) {
    {
      auto conn = app.db().lock();
      ASSERT_TRUE(conn->exec(c.sql).ok()) << c.what;
    }
    auto [w, g] = recount(app);
    if (!g.contains("B")) g["B"] = 0;  // gone from the library with its item
    EXPECT_EQ(g, w) << c.what;
  }
}

// Deleting all data clears the link tables without the counts' triggers, then counts again;
// a deletion that fails gives the triggers back with everything else.
TEST(ItemLibrary, UseCountsFollowTheLinksAfterAllDataIsDeletedOrNot) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the deletion fails" : "the deletion succeeds");
    TestApp app;
    auto t = make_task_id(app, "t");
    put_item(app, "A", "command", std::nullopt, std::nullopt, "make");
    link_task(app, "L1", t, "A", 1);
    // RAISE(ABORT) makes the delete of a task row fail. A temp trigger belongs to the connection,
    // not to the file, and it is dropped again below so that it cannot affect the later steps.
    if (fails) run_sql(app, "CREATE TEMP TRIGGER block BEFORE DELETE ON task BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_EQ(app.call("data_delete_all").ok, !fails);
    if (fails) run_sql(app, "DROP TRIGGER temp.block");
    EXPECT_EQ(app.call("item_library").value.size(), fails ? 1u : 0u);

    auto t2 = make_task_id(app, "t2");
    put_item(app, "B", "command", std::nullopt, std::nullopt, "make test");
    if (!fails) put_item(app, "A", "command", std::nullopt, std::nullopt, "make");
    link_task(app, "L2", t2, "A", 1);
    link_task(app, "L3", t2, "B", 2);
    Json got = Json::object();
    for (const auto& e : app.call("item_library").value) got[e["id"].get<std::string>()] = e["used_in"];
    // After a failed deletion the kept L1 and the new L2 give 2, and a lost trigger would leave 1.
    // After a successful one only L2 counts, and a leftover count would give 2.
    EXPECT_EQ(got, Json({{"A", fails ? 2 : 1}, {"B", 1}}));
  }
}

}  // namespace
}  // namespace velkin
