/*
 * Tests what deleting a task does to the database, the running session, the tracker, held launches
 * and the tray. Each test loads the same fixture and puts its open session into memory, then calls
 * task_delete and compares stored rows with in-memory state. Together they cover the session's own
 * task, another task, an unknown id and a failing write. Activity is written before the delete,
 * and the last two tests depend on that order.
 */
#include <gtest/gtest.h>

#include "data/data_support.h"
#include "launcher/launches.h"
#include "session/session.h"
#include "tasks/task_helpers.h"
#include "tracker/tracker.h"

namespace velkin::testing {
namespace {

// From the all-tables fixture: the task of the open session, and a task without sessions.
const char* kSessionTask = "01HTSK00000000000000000001";
const char* kOtherTask = "01HTSK00000000000000000003";
const char* kOpenSession = "01HSES00000000000000000002";

// The fixture's open session in memory and tracked, with an open and a pending span,
// and held launches of that session, of another session, of each task and of none.
void open_session(TestApp& app) {
  auto& reg = app.host().state();
  // Started 1000 s and last heard from 100 s before the default clock time of 1709640000000.
  hold_session(app, kOpenSession, kSessionTask, 1709639000000, 1709639900000);
  {
    auto t = reg.get<Tracker>()->lock();
    ActivitySpan span;
    span.session_id = kOpenSession;
    // The two spans adjoin: the pending one covers 20 to 10 seconds ago, the open one 10 seconds
    // to 1 second ago.
    span.started_at = app.clock().now_ms() - 20000;
    span.ended_at = app.clock().now_ms() - 10000;
    span.id = "01HACT00000000000000000040";
    t->pending_spans.push_back(span);
    span.id = "01HACT00000000000000000041";
    span.started_at = app.clock().now_ms() - 10000;
    span.ended_at = app.clock().now_ms() - 1000;
    t->open_span = span;
    t->last_sample_at = app.clock().now_ms() - 1000;
  }
  auto l = reg.get<Launches>()->lock();
  // Each entry holds one empty workspace item; only the task, project and session it names matter
  // to these tests.
  auto add = [&](const char* id, std::optional<std::string> task, std::optional<std::string> project,
                 std::optional<std::string> session) {
    (*l)[id] = LaunchEntry{LaunchRecord{id, task, project, session}, {WorkspaceItem{}}};
  };
  add("L-session-task", kSessionTask, std::nullopt, kOpenSession);
  add("L-task-only", kSessionTask, std::nullopt, std::nullopt);
  add("L-other-task", kOtherTask, std::nullopt, std::nullopt);
  add("L-old-session", std::nullopt, std::nullopt, "01HSES00000000000000000001");
  add("L-project", std::nullopt, "01HPRJ00000000000000000001", std::nullopt);
}

// Ids come in the container's iteration order, and the expected lists are compared position by
// position.
std::vector<std::string> launch_ids(TestApp& app) {
  std::vector<std::string> out;
  for (const auto& [id, e] : *app.host().state().get<Launches>()->lock()) out.push_back(id);
  return out;
}

TEST(TaskDelete, TheOpenSessionsTaskEndsTheSessionAndItsState) {
  TestApp app;
  load_all_tables_fixture(app);
  open_session(app);
  // Any change announces the running session to the tray first.
  ASSERT_TRUE(app.call("task_update", {{"id", kOtherTask}, {"patch", {{"notes", "x"}}}}).ok);
  app.host().pump();
  // Shows that the tray had left its idle text, so the same check at the end proves a change back.
  ASSERT_NE(app.host().tray()->items().front().text, "No active session");

  auto r = app.call("task_delete", {{"id", kSessionTask}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value, nullptr);
  // The idle state comes before the task change, and no second session event follows because no
  // session is left.
  ASSERT_EQ(r.event_names(), (std::vector<std::string>{"session://state", "tasks://changed"}));
  EXPECT_EQ(r.events[0].payload["state"], "idle");
  EXPECT_EQ(r.events[0].payload["session_id"], nullptr);

  // Everything hanging on the task went by cascade; its project, items and rule stay.
  for (const char* table : {"session", "session_segment", "checklist_item", "time_block", "task_item"}) {
    EXPECT_EQ(count(app, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
  // Spans tied to a session are gone too, including those held in memory when the delete began.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span WHERE session_id IS NOT NULL"), 0);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 1);  // the fixture's span of no session
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM project"), 2);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM item"), 2);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM recurrence"), 1);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task"), 2);

  auto& reg = app.host().state();
  // The in-memory session must go along with its row, or the app would keep running a session that
  // no longer exists.
  EXPECT_FALSE(reg.get<Sessions>()->lock()->has_value());
  {
    auto t = reg.get<Tracker>()->lock();
    EXPECT_FALSE(t->context.has_value());
    EXPECT_FALSE(t->open_span.has_value());
    EXPECT_TRUE(t->pending_spans.empty());
  }
  // Launches naming the deleted task are dropped, as is the one naming only an earlier session;
  // those of another task or a project stay.
  EXPECT_EQ(launch_ids(app), (std::vector<std::string>{"L-other-task", "L-project"}));
  app.host().pump();
  EXPECT_EQ(app.host().tray()->items().front().text, "No active session");
}

TEST(TaskDelete, AnotherTaskLeavesTheSessionRunning) {
  TestApp app;
  load_all_tables_fixture(app);
  open_session(app);

  auto r = app.call("task_delete", {{"id", kOtherTask}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  // The session is announced before the task change and, as it is still open, once more after it.
  ASSERT_EQ(r.event_names(), (std::vector<std::string>{"session://state", "tasks://changed", "session://state"}));
  EXPECT_EQ(r.events[0].payload["session_id"], kOpenSession);
  EXPECT_EQ(r.events[0].payload["state"], "running");

  auto& reg = app.host().state();
  ASSERT_TRUE(reg.get<Sessions>()->lock()->has_value());
  {
    // Same context: the open span stays open; the pending one was written.
    auto t = reg.get<Tracker>()->lock();
    EXPECT_EQ(t->context, (TrackerContext{kOpenSession, kSessionTask}));
    ASSERT_TRUE(t->open_span.has_value());
    EXPECT_EQ(t->open_span->id, "01HACT00000000000000000041");
    EXPECT_TRUE(t->pending_spans.empty());
  }
  // In LIKE, _ stands for one character, so this finds the spans ending in 40 and 41. The open
  // span is stored as well, although it stays open in memory.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span WHERE id LIKE '01HACT0000000000000000004_'"), 2);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session WHERE ended_at IS NULL"), 1);
  // Besides the deleted task's launch, the one naming only a session other than the open one is
  // dropped.
  EXPECT_EQ(launch_ids(app), (std::vector<std::string>{"L-project", "L-session-task", "L-task-only"}));
  app.host().pump();
  EXPECT_NE(app.host().tray()->items().front().text, "No active session");
}

// The spans are written before the task is looked up, so they stay stored although the command
// fails and announces nothing.
TEST(TaskDelete, AnUnknownTaskDeletesNothingButTheActivityIsWritten) {
  TestApp app;
  load_all_tables_fixture(app);
  open_session(app);
  auto r = app.call("task_delete", {{"id", "nope"}});
  EXPECT_EQ(r.error_code(), "not_found");
  EXPECT_EQ(r.message(), "task not found");
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task"), 3);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span WHERE id LIKE '01HACT0000000000000000004_'"), 2);
  EXPECT_EQ(launch_ids(app).size(), 5u);
  // Without an id the command layer refuses with a plain string, unlike the coded error for an
  // unknown id.
  EXPECT_TRUE(app.call("task_delete", {}).refused());
}

TEST(TaskDelete, AFailedActivityFlushDeletesNothing) {
  TestApp app;
  load_all_tables_fixture(app);
  open_session(app);
  // The trigger aborts every insert into activity_span, which makes the flush fail before the
  // delete.
  run_sql(app, "CREATE TRIGGER no_spans BEFORE INSERT ON activity_span BEGIN SELECT RAISE(ABORT, 'no'); END");
  auto r = app.call("task_delete", {{"id", kSessionTask}});
  EXPECT_EQ(r.error_code(), "invalid");
  EXPECT_EQ(r.message().rfind("constraint violated: ", 0), 0u) << r.message();
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task"), 3);
  EXPECT_TRUE(app.host().state().get<Sessions>()->lock()->has_value());
  // The span stays pending, so the activity is not lost with the failed write.
  EXPECT_EQ(app.host().state().get<Tracker>()->lock()->pending_spans.size(), 1u);
  EXPECT_EQ(launch_ids(app).size(), 5u);
}

}  // namespace
}  // namespace velkin::testing
