/*
 * Tests saving, reading and ticking a task's checklist through the app's commands. A save sends
 * the whole list: items with a known id are kept, items without one are created, and stored items
 * left out are deleted. The fixture starts an app with one task, and the manual clock moves only
 * when a test advances it, so timestamps can be compared exactly. Refused saves are checked for
 * both their message and the absence of any change.
 */
#include <gtest/gtest.h>

#include "tasks/task_helpers.h"

namespace velkin::testing {
namespace {

class Checklist : public ::testing::Test {
 protected:
  TestApp app;
  // Declared after app, because creating the task needs the started app.
  std::string task = make_task_id(app, "t");

  // An empty task_id selects the fixture's own task, so this helper cannot send an empty id.
  CallResult save(Json items, const std::string& task_id = "") {
    return app.call("task_checklist_save", {{"taskId", task_id.empty() ? task : task_id}, {"items", std::move(items)}});
  }
  int64_t task_updated_at(const std::string& id) {
    auto conn = app.db().lock();
    // count_rows returns the single integer a query yields, so it serves for a timestamp as well.
    return count_rows(*conn, "SELECT updated_at FROM task WHERE id = '" + id + "'");
  }
};

TEST_F(Checklist, SaveNumbersTrimsAndKeepsExistingIds) {
  app.clock().advance(10);
  // Covers an item with no id and one with a null id; both count as new.
  auto first = save({{{"text", " one "}, {"done", false}}, {{"text", "two"}, {"done", true}}, {{"id", nullptr}, {"text", "three"}, {"done", false}}});
  ASSERT_TRUE(first.ok) << dump_json(first.value);
  EXPECT_EQ(first.event_names(), kChanged);
  ASSERT_EQ(first.value.size(), 3u);
  EXPECT_EQ(first.value[0]["text"], "one");
  // Compares the serialized text, because 2.0 and 2 are equal as JSON numbers but are written
  // differently.
  EXPECT_EQ(dump_json(first.value[1]).find(R"("done":true,"sort_order":2.0,)") != std::string::npos, true)
      << dump_json(first.value[1]);
  std::vector<std::string> keys;
  for (auto it = first.value[0].begin(); it != first.value[0].end(); ++it) keys.push_back(it.key());
  // The order of the keys is checked as well as their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "task_id", "text", "done", "sort_order", "created_at", "updated_at"}));
  // Saving the checklist also stamps the task: start 1709640000000 plus the 10 ms advance.
  EXPECT_EQ(task_updated_at(task), 1709640000010);

  const std::string one = first.value[0]["id"], two = first.value[1]["id"], three = first.value[2]["id"];
  app.clock().advance(10);
  // Reordered, one dropped, one new; unchanged items still get the save time.
  auto second = save({{{"id", three}, {"text", "three"}, {"done", false}},
                      {{"text", "four"}, {"done", false}, {"extra", 1}},
                      {{"id", one}, {"text", "one!"}, {"done", true}}});
  ASSERT_TRUE(second.ok) << dump_json(second.value);
  EXPECT_EQ(second.value[0]["id"], three);
  EXPECT_EQ(second.value[0]["sort_order"], 1.0);
  // A kept item retains its creation time from the first save (+10), while updated_at moves to the
  // second (+20).
  EXPECT_EQ(second.value[0]["created_at"], 1709640000010);
  EXPECT_EQ(second.value[0]["updated_at"], 1709640000020);
  EXPECT_EQ(second.value[1]["created_at"], 1709640000020);
  EXPECT_EQ(second.value[2]["id"], one);
  EXPECT_EQ(second.value[2]["sort_order"], 3.0);
  EXPECT_EQ(app.call("task_checklist", {{"taskId", task}}).value, second.value);
  // The item left out of the second save is deleted, not just hidden from the answer.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM checklist_item WHERE id = '" + two + "'"), 0);

  app.clock().advance(10);
  // An empty list is a valid save that removes every item and still stamps the task.
  auto empty = save(Json::array());
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(dump_json(empty.value), "[]");
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM checklist_item"), 0);
  EXPECT_EQ(task_updated_at(task), 1709640000030);
}

TEST_F(Checklist, RefusedSaveChangesNothing) {
  // The second task supplies an id that exists but belongs elsewhere; it must get the same message
  // as an id that does not exist.
  auto other = make_task_id(app, "other");
  auto mine = save({{{"text", "a"}, {"done", false}}});
  auto theirs = save({{{"text", "b"}, {"done", false}}}, other);
  ASSERT_TRUE(mine.ok && theirs.ok);
  const std::string a = mine.value[0]["id"], b = theirs.value[0]["id"];
  const auto before = app.call("task_checklist", {{"taskId", task}}).value;
  const auto stamp = task_updated_at(task);
  // Advanced after the snapshots, so a refused save that still stamped anything would show a newer
  // time.
  app.clock().advance(10);

  struct Case {
    Json items;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{{"text", " \t "}, {"done", false}}}, "checklist text must not be empty"},
      {{{{"id", a}, {"text", "x"}, {"done", false}}, {{"id", a}, {"text", "y"}, {"done", true}}}, "duplicate checklist item"},
      {{{{"id", b}, {"text", "x"}, {"done", false}}}, "checklist item does not belong to this task"},
      {{{{"id", "nope"}, {"text", "x"}, {"done", false}}}, "checklist item does not belong to this task"},
      // Text is checked before the id of the same item.
      {{{{"id", "nope"}, {"text", ""}, {"done", false}}}, "checklist text must not be empty"},
  };
  for (const auto& c : cases) {
    auto r = save(c.items);
    EXPECT_EQ(r.message(), c.message) << dump_json(c.items);
    EXPECT_TRUE(r.events.empty());
  }
  EXPECT_EQ(app.call("task_checklist", {{"taskId", task}}).value, before);
  EXPECT_EQ(task_updated_at(task), stamp);

  auto missing = save(Json::array(), "nope");
  EXPECT_EQ(missing.message(), "task not found");
}

// The task id "x" does not exist, yet each answer concerns `items`: the arguments are parsed
// before the task is looked up. Raw text is needed because a Json object cannot hold the duplicate
// "done" key of the last case.
TEST_F(Checklist, IllFormedItemsAreRefusedByTheCommandLayer) {
  for (const char* raw : {R"({"taskId":"x","items":[{"done":false}]})", R"({"taskId":"x","items":[{"text":"a"}]})",
                          R"({"taskId":"x","items":[{"text":"a","done":"yes"}]})",
                          R"({"taskId":"x","items":[{"text":"a","done":true,"id":3}]})",
                          R"({"taskId":"x","items":{"text":"a","done":true}})", R"({"taskId":"x","items":["a"]})",
                          R"({"taskId":"x","items":[{"text":"a","done":true,"done":false}]})"}) {
    auto r = app.call_raw("task_checklist_save", raw);
    ASSERT_TRUE(r.refused()) << raw;
    // rfind with position 0 matches only at the start, so it works as a prefix test; the parser's
    // detail after it is left open.
    EXPECT_EQ(r.value.get<std::string>().rfind("invalid args `items` for command `task_checklist_save`: ", 0), 0u);
  }
}

TEST_F(Checklist, ReadingAndTicking) {
  auto empty = app.call("task_checklist", {{"taskId", task}});
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(dump_json(empty.value), "[]");
  EXPECT_TRUE(empty.events.empty());
  EXPECT_EQ(app.call("task_checklist", {{"taskId", "nope"}}).message(), "task not found");

  auto saved = save({{{"text", "a"}, {"done", false}}});
  const std::string id = saved.value[0]["id"];
  // Completes the task first, to show that its items can still be ticked.
  ASSERT_TRUE(app.call("task_complete", {{"id", task}}).ok);
  app.clock().advance(10);
  auto r = app.call("checklist_item_set_done", {{"id", id}, {"done", true}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.event_names(), kChanged);
  EXPECT_EQ(r.value["done"], true);
  EXPECT_EQ(r.value["updated_at"], 1709640000010);
  EXPECT_EQ(r.value["text"], "a");
  EXPECT_EQ(task_updated_at(task), 1709640000010);  // a done task is touched too
  // The answer to ticking must be the item exactly as a later read returns it.
  EXPECT_EQ(app.call("task_checklist", {{"taskId", task}}).value[0], r.value);

  // An unknown item gives a coded error and announces nothing.
  auto missing = app.call("checklist_item_set_done", {{"id", "nope"}, {"done", true}});
  EXPECT_EQ(missing.value, Json({{"code", "not_found"}, {"message", "checklist item not found"}}));
  EXPECT_TRUE(missing.events.empty());
}

}  // namespace
}  // namespace velkin::testing
