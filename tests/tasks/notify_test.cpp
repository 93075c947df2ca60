#include <gtest/gtest.h>

#include "session/session.h"
#include "tasks/task_helpers.h"

namespace velkin::testing {
namespace {

// With a session open, every changing command still releases its locks before the
// notifier, which then also announces the session's state (with the edited title).
TEST(TaskNotify, ChangesDuringAnOpenSessionAnnounceTheSessionState) {
  TestApp app;
  auto task = make_task_id(app, "Focus");
  auto project = make_project_id(app, "P");
  run_sql(app,
          "INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)"
          " VALUES ('s1', ?1, 'open', 1, 1, 1, 1)",
          {task});
  {
    auto sessions = app.host().state().get<Sessions>();
    auto s = sessions->lock();
    ActiveSession a;
    a.record.id = "s1";
    a.record.task_id = task;
    a.record.mode = "open";
    a.record.started_at = 1;
    *s = a;
  }

  auto r = app.call("task_update", {{"id", task}, {"patch", {{"title", "Renamed"}}}});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.event_names(), (std::vector<std::string>{"tasks://changed", "session://state"}));
  EXPECT_EQ(r.events[1].payload["task_title"], "Renamed");

  auto del = app.call("project_delete", {{"id", project}});
  ASSERT_TRUE(del.ok);
  EXPECT_EQ(del.event_names(), (std::vector<std::string>{"tasks://changed", "session://state"}));

  auto refused = app.call("task_update", {{"id", task}, {"patch", {{"title", ""}}}});
  EXPECT_TRUE(refused.events.empty());
}

}  // namespace
}  // namespace velkin::testing
