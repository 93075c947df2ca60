/*
 * Calls notify_tasks_changed directly and through task_update, with and without an open session.
 * The tests compare the recorded events in order and, where a session is open, the text of the
 * first tray item. One test breaks a stored row to see what is left when the session's status
 * cannot be built.
 */
#include <gtest/gtest.h>

#include "session/notifier.h"
#include "session/session_helpers.h"

namespace velkin::testing {
namespace {

TEST(Notifier, WithoutASessionOnlyTasksChanged) {
  TestApp app;
  notify_tasks_changed(app.host());
  notify_tasks_changed(app.host());
  // Nothing is coalesced, and the shell is not refreshed.
  EXPECT_EQ(app.host().pump(), 0);
  auto e = app.host().take_events();
  ASSERT_EQ(names_of(e), (std::vector<std::string>{"tasks://changed", "tasks://changed"}));
  EXPECT_EQ(dump_json(e[0].payload), "{}");
}

TEST(Notifier, WithASessionTheStateFollowsWithTheNewTitle) {
  TestApp app;
  auto task = make_task_id(app, "Write");
  start_session(app, task);
  // The clock has not moved since the start, so the paused label below reads 0:00.
  ASSERT_TRUE(app.call("session_pause").ok);
  auto r = app.call("task_update", {{"id", task}, {"patch", {{"title", "Rewrite"}}}});
  ASSERT_EQ(r.event_names(), (std::vector<std::string>{"tasks://changed", "session://state"}));
  EXPECT_EQ(r.events[1].payload["state"], "paused");
  EXPECT_EQ(r.events[1].payload["task_title"], "Rewrite");
  EXPECT_EQ(app.host().tray()->items().front().text, "Rewrite \u00b7 0:00");
}

TEST(Notifier, AStatusThatCannotBeBuiltIsDropped) {
  TestApp app;
  auto task = make_task_id(app, "Write");
  start_session(app, task);
  // The label is read before the notification, so a refresh made from the broken row would show as
  // a changed tray text.
  run_sql(app, "UPDATE task SET updated_at = 'not a time' WHERE id = ?1", {task});
  ASSERT_EQ(app.call("session_current").error_code(), "internal");
  std::string label = app.host().tray()->items().front().text;
  ::testing::internal::CaptureStderr();
  notify_tasks_changed(app.host());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  app.host().pump();
  EXPECT_EQ(names_of(app.host().take_events()), std::vector<std::string>{"tasks://changed"});
  EXPECT_EQ(app.host().tray()->items().front().text, label);
}

}  // namespace
}  // namespace velkin::testing
