/*
 * Checks the reading side of the week board through board_week and the moving side through
 * schedule, with a new TestApp for each scenario. Tests seed tasks, then often overwrite
 * day_order, status or timestamps with plain SQL so that the starting rows hold exact values, and
 * compare the reply, the announced events and the stored rows. Many expected orders rest on a step
 * of 1024 between neighbours. Ids are known only at run time, so tests with tied orders work out
 * the id order themselves.
 */
#include <gtest/gtest.h>

#include "board/board_helpers.h"

namespace velkin::testing {
namespace {

// Keeps the order in which the object iterates its keys, so comparing the result with a list
// checks names and order together.
std::vector<std::string> keys_of(const Json& obj) {
  std::vector<std::string> out;
  for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
  return out;
}

// 2024 is a leap year, so this week runs over 29 February into March and a wrong month length
// would show in the dates. Comparing the whole dump also fixes the key order and requires an empty
// array, not null or a missing key, for a day without tasks.
TEST(BoardWeek, SevenDaysFromMondayEvenWhenEmpty) {
  TestApp app;
  auto r = app.call("board_week", {{"startDate", "2024-02-26"}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(dump_json(r.value),
            R"([{"date":"2024-02-26","tasks":[]},{"date":"2024-02-27","tasks":[]},{"date":"2024-02-28","tasks":[]},)"
            R"({"date":"2024-02-29","tasks":[]},{"date":"2024-03-01","tasks":[]},{"date":"2024-03-02","tasks":[]},)"
            R"({"date":"2024-03-03","tasks":[]}])");
}

// The first two dates are well formed but fall on a Tuesday and a Sunday. The others fail on their
// form: missing zero padding, a trailing space, an empty text. 2024-1-5 was a Friday, yet the
// format message is expected, so the form is judged before the weekday.
TEST(BoardWeek, RefusesAStartThatIsNotACanonicalMonday) {
  TestApp app;
  struct Case {
    const char* start;
    const char* message;
  } cases[] = {
      {"2024-03-05", "week must start on Monday"},
      {"2024-03-10", "week must start on Monday"},
      {"2024-1-5", "day must be YYYY-MM-DD"},
      {"2024-03-04 ", "day must be YYYY-MM-DD"},
      {"", "day must be YYYY-MM-DD"},
  };
  for (const auto& c : cases) {
    auto r = app.call("board_week", {{"startDate", c.start}});
    EXPECT_EQ(r.error_code(), "invalid") << c.start;
    EXPECT_EQ(r.message(), c.message) << c.start;
    EXPECT_TRUE(r.events.empty());
  }
  // A number is refused even though its digits spell a real Monday; the argument has to be text.
  EXPECT_TRUE(app.call("board_week", {{"startDate", 20240304}}).refused());
}

// 9999-12-20 is the last Monday whose Sunday, 9999-12-26, still leaves no later full week before
// the year ends.
TEST(BoardWeek, TheLastWeeksOfTheCalendar) {
  TestApp app;
  auto last = make_task_id(app, "last", {{"scheduled_date", "9999-12-26"}});
  auto r = app.call("board_week", {{"startDate", "9999-12-20"}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value[6]["date"], "9999-12-26");
  EXPECT_EQ(ids_of(r.value[6]["tasks"]), (std::vector<std::string>{last}));
  // A week whose Sunday would be past the last day a day text can write.
  for (const char* start : {"9999-12-27", "9999-12-28", "9999-12-31"}) {
    // 9999-12-27 is a Monday, but its week would end on 10000-01-02, which needs a five-digit
    // year. The 28th and 31st are not Mondays and still get the range message, so the range is
    // checked before the weekday.
    auto beyond = app.call("board_week", {{"startDate", start}});
    EXPECT_EQ(beyond.message(), "week is out of range") << start;
  }
}

TEST(BoardWeek, DayColumnsListOpenTasksFirstWithTheirFigures) {
  TestApp app;
  auto late = make_task_id(app, "late", {{"scheduled_date", kMon}});
  auto early = make_task_id(app, "early", {{"scheduled_date", kMon}});
  auto done = make_task_id(app, "done", {{"scheduled_date", kMon}});
  auto archived = make_task_id(app, "archived", {{"scheduled_date", kMon}});
  auto tie_a = make_task_id(app, "tie a", {{"scheduled_date", kMon}});
  auto tie_b = make_task_id(app, "tie b", {{"scheduled_date", kMon}});
  auto wed = make_task_id(app, "wed", {{"scheduled_date", kWed}});
  // One day past the Sunday of the requested week, 2024-03-10; the next task has no day at all.
  make_task_id(app, "next week", {{"scheduled_date", "2024-03-11"}});
  make_task_id(app, "no day");
  // The orders go against the order of creation: late was made first but gets 2048, early gets
  // 1024. The done and archived tasks get the lowest values, 1 and 0, so they would lead the
  // column if day_order alone decided.
  run_sql(app, "UPDATE task SET day_order = 2048 WHERE id = ?1", {late});
  run_sql(app, "UPDATE task SET day_order = 1024 WHERE id = ?1", {early});
  run_sql(app, "UPDATE task SET day_order = 1, status = 'done', completed_at = 1 WHERE id = ?1", {done});
  run_sql(app, "UPDATE task SET day_order = 0, status = 'archived', completed_at = 1 WHERE id = ?1", {archived});
  run_sql(app, "UPDATE task SET day_order = 3000 WHERE id IN (?1, ?2)", {tie_a, tie_b});
  // Two overlapping hours count in full; a block off the column's day does not count.
  add_block(app, "b1", early, kMon, 540, 600);
  add_block(app, "b2", early, kMon, 570, 630);
  add_block(app, "b3", early, kTue, 600, 630);
  run_sql(app,
          "INSERT INTO checklist_item (id, task_id, text, done, sort_order, created_at, updated_at) VALUES"
          " ('c1', ?1, 'x', 1, 1, 0, 0), ('c2', ?1, 'y', 0, 2, 0, 0)",
          {early});

  auto r = app.call("board_week", {{"startDate", kMon}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  ASSERT_EQ(r.value.size(), 7u);
  // Both ties hold 3000, so the smaller id comes first. Which one that is can only be found out
  // here.
  std::vector<std::string> ties = tie_a < tie_b ? std::vector{tie_a, tie_b} : std::vector{tie_b, tie_a};
  // Open tasks come first by order, 1024, 2048, 3000, 3000, then the closed ones by theirs,
  // archived at 0 before done at 1.
  EXPECT_EQ(ids_of(r.value[0]["tasks"]), (std::vector<std::string>{early, late, ties[0], ties[1], archived, done}));
  EXPECT_EQ(ids_of(r.value[1]["tasks"]), std::vector<std::string>{});
  EXPECT_EQ(ids_of(r.value[2]["tasks"]), std::vector<std::string>{wed});
  const Json& e = r.value[0]["tasks"][0];
  // b1 and b2 give 60 + 60 = 120, where merging their overlap would give 90. Adding Tuesday's b3
  // would give 150.
  EXPECT_EQ(e["blocked_minutes"], 120);
  EXPECT_EQ(e["checklist_done"], 1);
  EXPECT_EQ(e["checklist_total"], 2);
  EXPECT_EQ(e["recurrence_rule"], nullptr);
  // Pins the number of fields in a board task, so adding or dropping one in the reply has to be
  // matched here.
  EXPECT_EQ(keys_of(e).size(), 21u);
  // A task without blocks or checklist items reports 0 for these figures, not null.
  EXPECT_EQ(r.value[0]["tasks"][1]["blocked_minutes"], 0);
  EXPECT_EQ(r.value[0]["tasks"][1]["checklist_total"], 0);
}

// Tasks on Monday with the given day orders, open, in creation order.
std::vector<std::string> monday_tasks(TestApp& app, std::initializer_list<double> orders) {
  // ids[i] belongs to the i-th order given, which lets tests name tasks by position. Titles
  // restart at t0 on each call, so two calls in one test make tasks with equal titles.
  std::vector<std::string> ids;
  for (double o : orders) {
    auto id = make_task_id(app, "t" + std::to_string(ids.size()), {{"scheduled_date", kMon}});
    // Replaces the order the task got when it was created, so the test decides the exact gaps.
    run_sql(app, "UPDATE task SET day_order = ?2 WHERE id = ?1", {id, o});
    ids.push_back(id);
  }
  return ids;
}

// The last two arguments of schedule are the task above and the task below the target place;
// either may be left out or null. Each block starts a new app, so its orders do not mix with those
// of the others.
TEST(TaskSchedule, NeighboursDecideTheNewDayOrder) {
  {
    TestApp app;
    auto t = monday_tasks(app, {1024, 2048, 5000});
    auto r = schedule(app, t[2], kMon, t[0], t[1]);
    ASSERT_TRUE(r.ok) << dump_json(r.value);
    // Halfway between the neighbours: (1024 + 2048) / 2 = 1536. The undo record carries the new
    // order as expected and the old 5000 as previous.
    EXPECT_EQ(r.value["task"]["day_order"], 1536.0);
    EXPECT_EQ(r.value["undo"]["expected_order"], 1536.0);
    EXPECT_EQ(r.value["undo"]["previous_order"], 5000.0);
    EXPECT_EQ(r.event_names(), kChanged);
  }
  {
    // Only the one above: 1024 past it, even past the task that follows it.
    TestApp app;
    auto t = monday_tasks(app, {1024, 1536, 9000});
    auto r = schedule(app, t[2], kMon, t[0]);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value["task"]["day_order"], 2048.0);
  }
  {
    // Only the one below: 1024 before it, into zero and below.
    TestApp app;
    auto t = monday_tasks(app, {1024, 5000, 6000});
    ASSERT_TRUE(schedule(app, t[1], kMon, nullptr, t[0]).ok);
    EXPECT_EQ(task_column_f64(app, t[1], "day_order"), 0.0);
    ASSERT_TRUE(schedule(app, t[2], kMon, nullptr, t[1]).ok);
    EXPECT_EQ(task_column_f64(app, t[2], "day_order"), -1024.0);
  }
  {
    // No room between equal neighbours: the day's other open tasks are renumbered in
    // order (their updated_at kept), done tasks and the moved one left out.
    TestApp app;
    // t[0] and t[1] share order 100, t[2] is the task to move and t[3] becomes the done one.
    auto t = monday_tasks(app, {100, 100, 7, 50});
    run_sql(app, "UPDATE task SET status = 'done', completed_at = 1 WHERE id = ?1", {t[3]});
    run_sql(app, "UPDATE task SET updated_at = 77");
    // With equal orders the smaller id counts as the upper task, so the neighbours have to be
    // passed in that order; the other way round they would be reversed.
    std::string low = t[0] < t[1] ? t[0] : t[1];
    std::string high = t[0] < t[1] ? t[1] : t[0];
    auto r = schedule(app, t[2], kMon, low, high);
    ASSERT_TRUE(r.ok) << dump_json(r.value);
    // Renumbering gives the two neighbours 1024 and 2048, and the moved task then takes the
    // midpoint, 1536. The done task keeps its 50.
    EXPECT_EQ(task_column_f64(app, low, "day_order"), 1024.0);
    EXPECT_EQ(task_column_f64(app, high, "day_order"), 2048.0);
    EXPECT_EQ(task_column_f64(app, t[2], "day_order"), 1536.0);
    EXPECT_EQ(task_column_f64(app, t[3], "day_order"), 50.0);
    // Three of the four rows keep the stamp: the two renumbered neighbours and the done task. Only
    // the move itself counts as an update.
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE updated_at = 77"), 3);
  }
}

TEST(TaskSchedule, TheSameDayWithoutNeighboursPutsItLastAndKeepsItsPlanning) {
  TestApp app;
  auto t = monday_tasks(app, {1024, 3072});
  run_sql(app, "UPDATE task SET review_left_date = ?2 WHERE id = ?1", {t[1], kMon});
  add_block(app, "b1", t[1], kMon, 540, 600);
  auto r = schedule(app, t[1], kMon);
  ASSERT_TRUE(r.ok);
  // Its own order counts: 3072 + 1024.
  EXPECT_EQ(r.value["task"]["day_order"], 4096.0);
  EXPECT_EQ(r.value["task"]["review_left_date"], kMon);
  // In the undo record, blocks lists what the move removed and expected_blocks what the task still
  // has afterwards. Nothing was removed here, so the one block appears in the second list.
  EXPECT_EQ(r.value["undo"]["blocks"], Json::array());
  EXPECT_EQ(r.value["undo"]["expected_blocks"].size(), 1u);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 1);
}

TEST(TaskSchedule, MovingToAnotherDayOrOffTheBoardDropsTheOldPlanning) {
  TestApp app;
  auto t = monday_tasks(app, {1024});
  // Shares Monday with the moved task. Its 8000 must not affect the order given on Tuesday, and it
  // must still be 8000 at the end.
  auto other = monday_tasks(app, {8000});
  run_sql(app, "UPDATE task SET review_left_date = '2024-03-01' WHERE id = ?1", {t[0]});
  // Inserted with the later block first, while the undo record is expected to list b1, at minute
  // 480, before b2, at 600. The last two numbers are created_at and updated_at, which the record
  // must carry unchanged.
  add_block_at(app, "b2", t[0], kMon, 600, 660, 5, 6);
  add_block_at(app, "b1", t[0], kMon, 480, 540, 3, 4);
  // Pins the time, so the updated_at of the move can be compared exactly.
  app.clock().set(1709650000000);

  auto r = schedule(app, t[0], kTue);
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(keys_of(r.value), (std::vector<std::string>{"task", "undo"}));
  EXPECT_EQ(r.value["task"]["scheduled_date"], kTue);
  // Tuesday is empty, so the first task there gets 1024.
  EXPECT_EQ(r.value["task"]["day_order"], 1024.0);
  EXPECT_EQ(r.value["task"]["review_left_date"], nullptr);
  EXPECT_EQ(r.value["task"]["updated_at"], 1709650000000);
  EXPECT_EQ(dump_json(r.value["undo"]),
            R"({"previous_date":"2024-03-04","previous_order":1024.0,"previous_review_date":"2024-03-01",)"
            R"("expected_date":"2024-03-05","expected_order":1024.0,"expected_blocks":[],"blocks":[)"
            R"({"id":"b1","task_id":")" + t[0] + R"(","date":"2024-03-04","start_minute":480,"end_minute":540,)"
            R"("created_at":3,"updated_at":4},)"
            R"({"id":"b2","task_id":")" + t[0] + R"(","date":"2024-03-04","start_minute":600,"end_minute":660,)"
            R"("created_at":5,"updated_at":6}]})");
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 0);

  // Off the board: order 0, every block gone (also one on its own day).
  add_block(app, "b3", t[0], kTue, 60, 90);
  auto off = schedule(app, t[0], nullptr);
  ASSERT_TRUE(off.ok) << dump_json(off.value);
  EXPECT_EQ(off.value["task"]["scheduled_date"], nullptr);
  EXPECT_EQ(off.value["task"]["day_order"], 0.0);
  EXPECT_EQ(off.value["undo"]["expected_date"], nullptr);
  EXPECT_EQ(ids_of(off.value["undo"]["blocks"]), std::vector<std::string>{"b3"});
  EXPECT_EQ(off.value["undo"]["expected_blocks"], Json::array());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 0);
  EXPECT_EQ(task_column_f64(app, other[0], "day_order"), 8000.0);
}

TEST(TaskSchedule, RefusalsChangeNothingAndAnnounceNothing) {
  TestApp app;
  auto t = monday_tasks(app, {1024, 2048, 3072});
  // Created open and then completed through the command, to serve both as a forbidden neighbour
  // and as a task that may not be moved.
  auto done = monday_tasks(app, {4096})[0];
  auto tuesday = make_task_id(app, "tue", {{"scheduled_date", kTue}});
  ASSERT_TRUE(app.call("task_complete", {{"id", done}}).ok);
  add_block(app, "b1", t[2], kMon, 540, 600);
  const char* kNeighbour = "neighbour must be an open task on the target day";
  // The fields before and after are the tasks above and below the target place. The same task on
  // both sides counts as reversed, the moved task cannot be its own neighbour, and an unknown
  // neighbour gets the same answer as a closed one or one on another day. The last row pairs an
  // unknown id with a malformed day and expects the day message, so the day is checked before the
  // task is looked up.
  struct Case {
    std::string id;
    Json date, before, after;
    std::string code, message;
  } cases[] = {
      {t[2], kMon, t[0], t[0], "invalid", "day neighbours are reversed"},
      {t[2], kTue, t[0], nullptr, "invalid", kNeighbour},
      {t[2], kMon, t[1], t[0], "invalid", "day neighbours are reversed"},
      {t[2], kMon, t[2], nullptr, "invalid", kNeighbour},
      {t[2], kMon, nullptr, done, "invalid", kNeighbour},
      {t[2], kMon, tuesday, nullptr, "invalid", kNeighbour},
      {t[2], kMon, "nope", nullptr, "invalid", kNeighbour},
      {t[2], nullptr, t[0], nullptr, "invalid", "unscheduled tasks have no day neighbours"},
      {t[2], nullptr, nullptr, t[1], "invalid", "unscheduled tasks have no day neighbours"},
      {done, kTue, nullptr, nullptr, "invalid", "only open tasks can be moved"},
      {"nope", kTue, nullptr, nullptr, "not_found", "task not found"},
      {"nope", "2024-1-5", nullptr, nullptr, "invalid", "day must be YYYY-MM-DD"},
  };
  // Taken after all the setup, so the comparison at the end covers only what the refused calls
  // did.
  const std::string before = board_snapshot(app);
  for (const auto& c : cases) {
    auto r = schedule(app, c.id, c.date, c.before, c.after);
    EXPECT_EQ(r.error_code(), c.code) << dump_json(c.date) << " " << dump_json(c.before) << " " << dump_json(c.after);
    EXPECT_EQ(r.message(), c.message) << dump_json(c.date) << " " << dump_json(c.before) << " " << dump_json(c.after);
    EXPECT_TRUE(r.events.empty());
  }
  EXPECT_EQ(board_snapshot(app), before);
}

TEST(TaskSchedule, AFailureLateInTheMoveUndoesTheRenumbering) {
  TestApp app;
  // Equal orders leave no midpoint, so placing a task between these two forces a renumbering of
  // Monday first.
  auto t = monday_tasks(app, {500, 500});
  auto moved = make_task_id(app, "moved", {{"scheduled_date", kWed}});
  add_block(app, "b1", moved, kWed, 540, 600);
  // Moving the task off Wednesday has to delete its block, and the trigger aborts that delete. The
  // move thus fails after other rows may already have been written.
  run_sql(app, "CREATE TRIGGER keep_blocks BEFORE DELETE ON time_block BEGIN SELECT RAISE(ABORT, 'kept'); END");
  const std::string before = board_snapshot(app);
  std::string low = t[0] < t[1] ? t[0] : t[1];
  std::string high = t[0] < t[1] ? t[1] : t[0];
  auto r = schedule(app, moved, kMon, low, high);
  EXPECT_EQ(r.error_code(), "invalid");
  // rfind with position 0 is a prefix test; only the start of the message is fixed.
  EXPECT_EQ(r.message().rfind("constraint violated: ", 0), 0u) << r.message();
  EXPECT_TRUE(r.events.empty());
  // The neighbours must be back at their shared order, with the task and its block still on
  // Wednesday.
  EXPECT_EQ(board_snapshot(app), before);
}

}  // namespace
}  // namespace velkin::testing
