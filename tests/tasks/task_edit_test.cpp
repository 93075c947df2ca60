/*
 * Tests creating and updating tasks through the app's commands. Both place a task in two orders,
 * one within its project's list and one within its day, and a new place is the highest existing
 * value plus 1024. Tests often set these values with direct SQL first, so that the expected sum is
 * distinctive. The rest covers the order of checks, the difference between absent, null and given
 * fields, and that a refused command leaves the stored data as it was.
 */
#include <gtest/gtest.h>

#include "tasks/task_helpers.h"

namespace velkin::testing {
namespace {

class TaskEdit : public ::testing::Test {
 protected:
  TestApp app;

  // Returns the task on success and the error object on failure, so pass expect_ok false to
  // inspect an error. The check is an EXPECT, since ASSERT cannot be used in a function that
  // returns a value.
  Json update(const std::string& id, Json patch, bool expect_ok = true) {
    auto r = app.call("task_update", {{"id", id}, {"patch", std::move(patch)}});
    EXPECT_EQ(r.ok, expect_ok) << dump_json(r.value);
    return r.value;
  }
};

TEST_F(TaskEdit, CreateAppendsToProjectListAndDay) {
  auto p = make_project_id(app, "P");
  auto a = make_task_id(app, "a", {{"project_id", p}, {"scheduled_date", "2024-03-04"}});
  // Different values for the two orders show that each is continued on its own.
  run_sql(app, "UPDATE task SET sort_order = 3072, day_order = 2048 WHERE id = ?1", {a});
  auto t = make_task(app, {{"title", "b"}, {"project_id", p}, {"scheduled_date", "2024-03-04"}});
  // 3072 + 1024 in the project's list; the day order below is 2048 + 1024.
  EXPECT_EQ(t["sort_order"], 4096.0);
  EXPECT_EQ(t["day_order"], 3072.0);
  EXPECT_EQ(t["project_id"], p);
  auto undated = make_task(app, {{"title", "c"}, {"project_id", p}});
  // A task without a day has no place in one, so its day order is 0.
  EXPECT_EQ(undated["day_order"], 0.0);
  EXPECT_EQ(undated["scheduled_date"], nullptr);
}

TEST_F(TaskEdit, CreateKeepsTextsAsGivenButTrimsTheTitle) {
  // Only the outer spaces of the title go, and the double space inside stays. Notes of blanks are
  // kept, and the unknown field "colour" is ignored instead of refused.
  auto r = app.call("task_create", {{"input",
                                     {{"title", "  Call  Bob "},
                                      {"notes", "   "},
                                      {"next_step", " dial "},
                                      {"planned_minutes", 1},
                                      {"colour", "ignored"}}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.event_names(), kChanged);
  EXPECT_EQ(r.value["title"], "Call  Bob");
  EXPECT_EQ(r.value["notes"], "   ");
  EXPECT_EQ(r.value["next_step"], " dial ");
  EXPECT_EQ(r.value["planned_minutes"], 1);
  EXPECT_EQ(r.value["status"], "todo");
  EXPECT_EQ(r.value["created_at"], r.value["updated_at"]);
  // What was answered is what was stored.
  auto conn = app.db().lock();
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM task WHERE title = 'Call  Bob' AND notes = '   '"), 1);
}

TEST_F(TaskEdit, CreateChecksInOrderAndWritesNothingOnFailure) {
  struct Case {
    Json input;
    std::string code;
    std::string message;
  };
  // Inputs with two faults fix the order of checks: day, then title, then planned minutes, then
  // project. The day must also exist in the calendar: 2024-02-30 has the right form but is
  // refused.
  const std::vector<Case> cases = {
      {{{"title", ""}, {"scheduled_date", "2024-1-5"}}, "invalid", "day must be YYYY-MM-DD"},
      {{{"title", "a"}, {"scheduled_date", "2024-02-30"}}, "invalid", "day must be YYYY-MM-DD"},
      {{{"title", " \t\n"}, {"planned_minutes", 0}}, "invalid", "title must not be empty"},
      {{{"title", "a"}, {"planned_minutes", 0}, {"project_id", "nope"}}, "invalid", "planned minutes must be positive"},
      {{{"title", "a"}, {"planned_minutes", -5}}, "invalid", "planned minutes must be positive"},
      {{{"title", "a"}, {"project_id", "nope"}}, "not_found", "project not found"},
  };
  for (const auto& c : cases) {
    auto r = app.call("task_create", {{"input", c.input}});
    EXPECT_EQ(r.error_code(), c.code) << dump_json(c.input);
    EXPECT_EQ(r.message(), c.message) << dump_json(c.input);
    EXPECT_TRUE(r.events.empty());
  }
  // None of the refused inputs left a row behind.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task"), 0);
}

TEST_F(TaskEdit, CreateAcceptsAnArchivedProject) {
  auto p = make_project_id(app, "P");
  // Archiving does not close a project to new tasks.
  ASSERT_TRUE(app.call("project_update", {{"id", p}, {"patch", {{"status", "archived"}}}}).ok);
  auto t = make_task(app, {{"title", "a"}, {"project_id", p}});
  EXPECT_EQ(t["project_id"], p);
}

TEST_F(TaskEdit, RecordsOfTheWrongShapeAreRefusedBeforeTheHandler) {
  // Sent as raw text, because some cases cannot be built as Json values, such as duplicate keys.
  // 9223372036854775808 is one more than a signed 64-bit integer holds, and 1e3 is refused
  // although its value is whole. The updates name a task that does not exist, yet the answer
  // concerns the shape of the patch.
  const std::vector<std::pair<std::string, std::string>> cases = {
      // command, raw arguments
      {"task_create", R"({"input":{"title":"a","planned_minutes":30.5}})"},
      {"task_create", R"({"input":{"title":"a","planned_minutes":9223372036854775808}})"},
      {"task_create", R"({"input":{"title":7}})"},
      {"task_create", R"({"input":{"title":null}})"},
      {"task_create", R"({"input":{"notes":"x"}})"},
      {"task_create", R"({"input":{"title":"a","notes":3}})"},
      {"task_create", R"({"input":[]})"},
      {"task_create", R"({"input":null})"},
      {"task_create", R"({"input":{"title":"a","title":"b"}})"},
      {"task_create", R"({"input":{"title":"a","planned_minutes":1e3}})"},
      {"task_update", R"({"id":"x","patch":{"planned_minutes":"5"}})"},
      {"task_update", R"({"id":"x","patch":{"title":5}})"},
      {"task_update", R"({"id":"x","patch":{"scheduled_date":20240305}})"},
      {"task_update", R"({"id":"x","patch":{"notes":false}})"},
      {"task_update", R"({"id":"x","patch":{"notes":"a","notes":null}})"},
      {"task_update", R"({"id":"x","patch":"{}"})"},
  };
  for (const auto& [name, args] : cases) {
    auto r = app.call_raw(name, args);
    // refused() means a plain string from the command layer; the handler's own errors are objects
    // with a code.
    ASSERT_TRUE(r.refused()) << args << " -> " << dump_json(r.value);
    const std::string key = name == "task_create" ? "input" : "patch";
    EXPECT_EQ(r.value.get<std::string>().rfind("invalid args `" + key + "` for command `" + name + "`: ", 0), 0u)
        << r.value;
    EXPECT_TRUE(r.events.empty());
  }
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task"), 0);

  auto missing = app.call("task_update", Json::object());
  ASSERT_TRUE(missing.refused());
  // Both arguments are missing, and the id is the one reported.
  EXPECT_EQ(missing.value, "invalid args `id` for command `task_update`: command task_update missing required key id");
}

TEST_F(TaskEdit, UpdateOfUnknownTaskIsNotFoundBeforeAnyCheck) {
  // The day and the title are invalid too, but the missing task is reported first.
  auto v = update("nope", {{"scheduled_date", "2024-1-5"}, {"title", ""}}, false);
  EXPECT_EQ(v, Json({{"code", "not_found"}, {"message", "task not found"}}));
}

TEST_F(TaskEdit, MovingToAnotherDayAppendsDropsOtherBlocksAndClearsReview) {
  auto id = make_task_id(app, "a", {{"scheduled_date", "2024-03-04"}});
  auto other = make_task_id(app, "wed", {{"scheduled_date", "2024-03-06"}});
  // Sets the end of the target day to 5000, so appending must give 5000 + 1024 = 6024.
  run_sql(app, "UPDATE task SET day_order = 5000 WHERE id = ?1", {other});
  // Sets both markers to the old day, to show that the move clears one and keeps the other.
  run_sql(app, "UPDATE task SET review_left_date = '2024-03-04', overdue_dismissed_for = '2024-03-04' WHERE id = ?1",
          {id});
  add_block(app, "mon", id, "2024-03-04", 540, 600);
  add_block(app, "wed", id, "2024-03-06", 600, 660);
  app.clock().advance(1000);

  auto t = update(id, {{"scheduled_date", "2024-03-06"}});
  EXPECT_EQ(t["scheduled_date"], "2024-03-06");
  EXPECT_EQ(t["day_order"], 6024.0);
  EXPECT_EQ(t["review_left_date"], nullptr);
  EXPECT_EQ(t["overdue_dismissed_for"], "2024-03-04");  // kept; no longer matches the day
  EXPECT_EQ(t["updated_at"], 1709640001000);
  // The block already on the new day survives the move; the one on the old day is deleted.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block WHERE id = 'wed'"), 1);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block WHERE id = 'mon'"), 0);
}

TEST_F(TaskEdit, SameDayKeepsEverythingAndNullDayClearsIt) {
  auto id = make_task_id(app, "a", {{"scheduled_date", "2024-03-04"}});
  make_task_id(app, "b", {{"scheduled_date", "2024-03-04"}});
  run_sql(app, "UPDATE task SET review_left_date = '2024-03-04' WHERE id = ?1", {id});
  add_block(app, "b1", id, "2024-03-04", 540, 600);
  add_block(app, "b2", id, "2024-03-05", 540, 600);  // off its day, left by stored data

  auto same = update(id, {{"scheduled_date", "2024-03-04"}});
  // Setting the day it already has is no move: the task keeps its first place, 1024, ahead of "b".
  EXPECT_EQ(same["day_order"], 1024.0);
  EXPECT_EQ(same["review_left_date"], "2024-03-04");
  // With the day unchanged, even the block on a different day is left alone.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 2);

  auto off = update(id, {{"scheduled_date", nullptr}});
  EXPECT_EQ(off["scheduled_date"], nullptr);
  EXPECT_EQ(off["day_order"], 0.0);
  EXPECT_EQ(off["review_left_date"], nullptr);
  // Without a day no block can match, so both are deleted.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 0);
}

TEST_F(TaskEdit, ProjectChangesPlaceTheTaskAtTheEndOfTheNewList) {
  auto p = make_project_id(app, "P");
  auto q = make_project_id(app, "Q");
  auto id = make_task_id(app, "a", {{"project_id", p}});
  auto done_in_q = make_task_id(app, "q1", {{"project_id", q}});
  // Gives the target list a high end that belongs to a task about to be completed, to show that
  // done tasks count when the end is found.
  run_sql(app, "UPDATE task SET sort_order = 7000 WHERE id = ?1", {done_in_q});
  ASSERT_TRUE(app.call("task_complete", {{"id", done_in_q}}).ok);
  auto loose = make_task_id(app, "loose");
  // Tasks without a project form a list of their own, which here ends at 300.
  run_sql(app, "UPDATE task SET sort_order = 300 WHERE id = ?1", {loose});

  auto same = update(id, {{"project_id", p}});
  // Naming the current project again keeps the place.
  EXPECT_EQ(same["sort_order"], 1024.0);
  auto moved = update(id, {{"project_id", q}});
  EXPECT_EQ(moved["project_id"], q);
  // 7000 + 1024.
  EXPECT_EQ(moved["sort_order"], 8024.0);  // after the done task too
  auto cleared = update(id, {{"project_id", nullptr}});
  EXPECT_EQ(cleared["project_id"], nullptr);
  // 300 + 1024, the end of the list without a project.
  EXPECT_EQ(cleared["sort_order"], 1324.0);
  auto again = update(id, {{"project_id", nullptr}});
  // Null on a task that has no project is no change, so it is not appended again.
  EXPECT_EQ(again["sort_order"], 1324.0);

  auto missing = update(id, {{"project_id", "nope"}}, false);
  EXPECT_EQ(missing["message"], "project not found");
}

TEST_F(TaskEdit, RefusedPatchLeavesDayOrderReviewAndBlocksAsTheyWere) {
  auto id = make_task_id(app, "a", {{"scheduled_date", "2024-03-04"}});
  make_task_id(app, "other", {{"scheduled_date", "2024-03-06"}});
  run_sql(app, "UPDATE task SET review_left_date = '2024-03-04' WHERE id = ?1", {id});
  add_block(app, "b1", id, "2024-03-04", 540, 600);
  auto p = make_project_id(app, "P");
  auto before = app.call("tasks_list").value;

  // Each patch pairs a valid day change with a field that is refused, so a day change applied
  // before the other checks would show up in the list or the blocks. The third also names a valid
  // project.
  const std::vector<Json> patches = {
      {{"scheduled_date", "2024-03-06"}, {"title", "  "}},
      {{"scheduled_date", nullptr}, {"planned_minutes", 0}},
      {{"scheduled_date", "2024-03-06"}, {"project_id", p}, {"planned_minutes", -1}},
      {{"scheduled_date", "2024-03-06"}, {"project_id", "nope"}},
  };
  for (const auto& patch : patches) {
    auto r = app.call("task_update", {{"id", id}, {"patch", patch}});
    // failed() needs an error object, which shows that the patch passed the command layer and was
    // refused by the handler.
    EXPECT_TRUE(r.failed()) << dump_json(patch);
    EXPECT_TRUE(r.events.empty());
  }
  // Compares the complete task list, so a change to any listed field of either task is caught.
  EXPECT_EQ(app.call("tasks_list").value, before);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block WHERE id = 'b1'"), 1);
}

TEST_F(TaskEdit, PatchTellsAbsentFromNullFromValue) {
  auto id = make_task_id(app, "Title", {{"notes", "n"}, {"next_step", "s"}, {"planned_minutes", 25}});
  app.clock().advance(5);
  // An empty patch is a valid update: it changes no field but still stamps the task and announces
  // a change.
  auto r = app.call("task_update", {{"id", id}, {"patch", Json::object()}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.event_names(), kChanged);
  EXPECT_EQ(r.value["title"], "Title");
  EXPECT_EQ(r.value["notes"], "n");
  EXPECT_EQ(r.value["planned_minutes"], 25);
  EXPECT_EQ(r.value["updated_at"], 1709640000005);

  auto nulls = update(id, {{"title", nullptr}, {"notes", nullptr}, {"next_step", nullptr}, {"planned_minutes", nullptr}});
  // A title cannot be cleared, so null leaves it as it was; for the optional fields null removes
  // the value.
  EXPECT_EQ(nulls["title"], "Title");
  EXPECT_EQ(nulls["notes"], nullptr);
  EXPECT_EQ(nulls["next_step"], nullptr);
  EXPECT_EQ(nulls["planned_minutes"], nullptr);

  // An empty text is a value, not null, and as on creation only the title is trimmed.
  auto values = update(id, {{"title", " New "}, {"notes", ""}, {"next_step", " go "}, {"planned_minutes", 1}});
  EXPECT_EQ(values["title"], "New");
  EXPECT_EQ(values["notes"], "");
  EXPECT_EQ(values["next_step"], " go ");
  EXPECT_EQ(values["planned_minutes"], 1);
  // Confirms that the empty text was stored as such; a NULL in the column would not match.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE notes = ''"), 1);
}

TEST_F(TaskEdit, DoneTaskCanBeEditedAndKeepsItsStatus) {
  auto id = make_task_id(app, "a");
  auto done = app.call("task_complete", {{"id", id}}).value;
  // Moves the clock so that a completion time stamped anew by the edit would differ from the
  // first.
  app.clock().advance(10);
  auto t = update(id, {{"scheduled_date", "2024-03-08"}, {"title", "b"}});
  EXPECT_EQ(t["status"], "done");
  EXPECT_EQ(t["completed_at"], done["completed_at"]);
  // The edit itself took effect, so the kept status is not the result of an ignored patch.
  EXPECT_EQ(t["scheduled_date"], "2024-03-08");
}

}  // namespace
}  // namespace velkin::testing
