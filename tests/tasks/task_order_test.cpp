/*
 * Checks how a task's sort_order is computed when it is moved within its list or into another
 * project. A list here is the open tasks of one project, or those without a project, and new tasks
 * are appended 1024 apart. The tests make such a list, sometimes overwrite the orders by SQL to
 * force ties, then move a task and compare exact values. Failed moves must leave the stored rows
 * as they were and send no event.
 */
#include <gtest/gtest.h>

#include "tasks/task_helpers.h"

namespace velkin::testing {
namespace {

class TaskOrder : public ::testing::Test {
 protected:
  TestApp app;

  // Writes the order directly, which makes ties possible that appending tasks would not give.
  void set_order(const std::string& id, double v) { run_sql(app, "UPDATE task SET sort_order = ?2 WHERE id = ?1", {id, v}); }
  double order(const std::string& id) { return task_column_f64(app, id, "sort_order"); }

  // beforeId names the task that is to stand above the moved one, afterId the one below it. A null
  // argument leaves its key out of the call altogether.
  CallResult reorder(const std::string& id, Json before, Json after) {
    Json args = {{"id", id}};
    if (!before.is_null()) args["beforeId"] = before;
    if (!after.is_null()) args["afterId"] = after;
    return app.call("task_reorder", args);
  }
};

TEST_F(TaskOrder, MidpointAndSingleNeighbourArithmetic) {
  auto a = make_task_id(app, "a");  // 1024
  auto b = make_task_id(app, "b");  // 2048
  auto c = make_task_id(app, "c");  // 3072
  // Halfway between the neighbours: (1024 + 2048) / 2 = 1536.
  auto r = reorder(c, a, b);
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.event_names(), kChanged);
  EXPECT_EQ(r.value["sort_order"], 1536.0);

  // Only a neighbour above: its value plus 1024, whatever follows it (c at 1536 now).
  auto d = make_task_id(app, "d");
  EXPECT_EQ(reorder(d, a, nullptr).value["sort_order"], 2048.0);
  // Only a neighbour below.
  EXPECT_EQ(reorder(d, nullptr, a).value["sort_order"], 0.0);
  // Placing above the first task subtracts 1024, here from 0, so orders may become negative.
  EXPECT_EQ(reorder(b, nullptr, d).value["sort_order"], -1024.0);
}

// An explicit null counts as no neighbour. The call still writes the row, so updated_at moves by
// the 9 ms although the order stays.
TEST_F(TaskOrder, NoNeighboursKeepsTheValueAndMovesUpdatedAt) {
  auto a = make_task_id(app, "a");
  app.clock().advance(9);
  auto r = app.call("task_reorder", {{"id", a}, {"beforeId", nullptr}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value["sort_order"], 1024.0);
  EXPECT_EQ(r.value["updated_at"], 1709640000009);
}

// Between two equal orders there is no midpoint, so the list is first numbered afresh in steps of
// 1024 and the midpoint is taken from the new values: a gets 1024, b 2048, and c lands at 1536.
TEST_F(TaskOrder, EqualNeighboursRenumberTheListFirst) {
  auto p = make_project_id(app, "P");
  auto a = make_task_id(app, "a", {{"project_id", p}});
  auto b = make_task_id(app, "b", {{"project_id", p}});
  auto c = make_task_id(app, "c", {{"project_id", p}});
  auto done = make_task_id(app, "done", {{"project_id", p}});
  auto outside = make_task_id(app, "outside");
  ASSERT_TRUE(app.call("task_complete", {{"id", done}}).ok);
  set_order(a, 5);
  set_order(b, 5);
  // Just above the tie, so c stands third when the list is renumbered.
  set_order(c, 5.0000001);
  set_order(done, 5);
  app.clock().advance(50);

  // a and b tie; a's id sorts first, so a stands above b.
  auto r = reorder(c, a, b);
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(order(a), 1024.0);
  EXPECT_EQ(order(b), 2048.0);
  EXPECT_EQ(r.value["sort_order"], 1536.0);
  EXPECT_EQ(order(done), 5.0);         // done tasks are in no list
  EXPECT_EQ(order(outside), 1024.0);   // nor are other lists touched
  // The three are a, b and c: renumbering stamps the rows it rewrites, while done and outside keep
  // their earlier time.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE updated_at = 1709640000050"), 3);
}

TEST_F(TaskOrder, ReversedNeighboursFailAndTheRenumberingIsRolledBack) {
  auto a = make_task_id(app, "a");
  auto b = make_task_id(app, "b");
  auto c = make_task_id(app, "c");
  set_order(a, 5);
  set_order(b, 5);
  // In turn: a tie where b's larger id puts it below a, the same task on both sides, and a
  // neighbour above whose order, 3072, is larger than the one below.
  const std::vector<std::pair<std::string, std::string>> pairs = {{b, a}, {a, a}, {c, a}};
  for (const auto& [before, after] : pairs) {
    // The moved task must not be one of the neighbours, or another error would come first; b steps
    // in when c is the neighbour.
    auto r = reorder(c == before ? b : c, before, after);
    EXPECT_EQ(r.message(), "before_id must come before after_id") << before << " " << after;
    EXPECT_TRUE(r.events.empty());
  }
  // Had the renumbering been kept, a would read 1024 and b 2048.
  EXPECT_EQ(order(a), 5.0);
  EXPECT_EQ(order(b), 5.0);
  EXPECT_EQ(order(c), 3072.0);
}

TEST_F(TaskOrder, NeighbourChecks) {
  auto p = make_project_id(app, "P");
  auto a = make_task_id(app, "a");
  auto done = make_task_id(app, "done");
  auto other = make_task_id(app, "other", {{"project_id", p}});
  ASSERT_TRUE(app.call("task_complete", {{"id", done}}).ok);
  // One call and the message it must give; a null neighbour is left out of the call.
  struct Case {
    std::string id;
    Json before, after;
    std::string message;
  };
  const std::vector<Case> cases = {
      {a, a, nullptr, "a task cannot be its own neighbour"},
      {a, nullptr, a, "a task cannot be its own neighbour"},
      {a, done, nullptr, "neighbours must be tasks in the list"},
      {a, nullptr, other, "neighbours must be tasks in the list"},
      {a, "nope", nullptr, "task not found"},
      {"nope", a, nullptr, "task not found"},
      {done, a, nullptr, "only tasks in the list can be moved"},
      // beforeId is looked up first.
      {a, "nope", a, "task not found"},
  };
  for (const auto& c : cases) {
    auto r = reorder(c.id, c.before, c.after);
    EXPECT_EQ(r.message(), c.message) << dump_json(c.before) << " " << dump_json(c.after);
    EXPECT_TRUE(r.events.empty());
  }
}

// Without neighbours the task goes to the end of the target list, its largest order plus 1024:
// 2048 + 1024 = 3072. With both neighbours the midpoint rule applies in the new project.
TEST_F(TaskOrder, MoveProjectAppendsThenPlacesBetweenNeighbours) {
  auto p = make_project_id(app, "P");
  auto x = make_task_id(app, "x", {{"project_id", p}});  // 1024
  auto y = make_task_id(app, "y", {{"project_id", p}});  // 2048
  auto t = make_task_id(app, "t");

  auto last = app.call("task_move_project", {{"id", t}, {"projectId", p}});
  ASSERT_TRUE(last.ok) << dump_json(last.value);
  EXPECT_EQ(last.event_names(), kChanged);
  EXPECT_EQ(last.value["project_id"], p);
  EXPECT_EQ(last.value["sort_order"], 3072.0);

  // Its own project again: its own value counts for the end.
  EXPECT_EQ(app.call("task_move_project", {{"id", t}, {"projectId", p}}).value["sort_order"], 4096.0);

  auto between = app.call("task_move_project", {{"id", t}, {"projectId", p}, {"beforeId", x}, {"afterId", y}});
  EXPECT_EQ(between.value["sort_order"], 1536.0);

  auto loose = make_task_id(app, "loose");
  EXPECT_EQ(order(loose), 1024.0);  // the project's tasks do not count for the tasks without one
  // A null projectId takes the task out of its project; it lands after loose, at 1024 + 1024.
  auto out = app.call("task_move_project", {{"id", t}, {"projectId", nullptr}});
  EXPECT_EQ(out.value["project_id"], nullptr);
  EXPECT_EQ(out.value["sort_order"], 2048.0);
}

TEST_F(TaskOrder, MoveProjectFailuresChangeNothing) {
  auto p = make_project_id(app, "P");
  auto q = make_project_id(app, "Q");
  auto in_q = make_task_id(app, "in q", {{"project_id", q}});
  auto t = make_task_id(app, "t", {{"project_id", p}});
  auto done = make_task_id(app, "done", {{"project_id", p}});
  ASSERT_TRUE(app.call("task_complete", {{"id", done}}).ok);
  // The list before the failing calls, compared as a whole afterwards.
  auto before = app.call("tasks_list").value;

  struct Case {
    Json args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"id", t}, {"projectId", "nope"}}, "project not found"},
      {{{"id", "nope"}, {"projectId", q}}, "task not found"},
      {{{"id", done}, {"projectId", q}}, "only tasks in the list can be moved"},
      // The neighbour is checked in the new list: a task of the old one is refused.
      {{{"id", t}, {"projectId", nullptr}, {"beforeId", in_q}}, "neighbours must be tasks in the list"},
  };
  for (const auto& c : cases) {
    auto r = app.call("task_move_project", c.args);
    EXPECT_EQ(r.message(), c.message) << dump_json(c.args);
    EXPECT_TRUE(r.events.empty());
  }
  EXPECT_EQ(app.call("tasks_list").value, before);
  auto conn = app.db().lock();
  // The open list does not show the done task, so this count checks that both t and done are still
  // in P.
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM task WHERE project_id = '" + p + "'"), 2);
}

// An argument of the wrong type is refused with a plain string instead of an object with code and
// message. Only its beginning, which names the argument and the command, is fixed here.
TEST_F(TaskOrder, IllTypedNeighboursAreRefused) {
  auto a = make_task_id(app, "a");
  auto r = app.call("task_reorder", {{"id", a}, {"beforeId", 5}});
  ASSERT_TRUE(r.refused());
  EXPECT_EQ(r.value.get<std::string>().rfind("invalid args `beforeId` for command `task_reorder`: ", 0), 0u);
}

}  // namespace
}  // namespace velkin::testing
