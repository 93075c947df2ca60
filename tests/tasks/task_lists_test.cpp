/*
 * Checks the open list, the completed list, completing and reopening, and the dismissal of overdue
 * tasks through the app's commands. Each test starts with its own TestApp and makes tasks by
 * command, then sets up by SQL what it needs beyond that, such as chosen completion times or
 * values of the wrong kind. The answer, its events and in places the stored row are then compared.
 * The expected timestamps are exact because the tests move the app's clock themselves.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tasks/task_helpers.h"
#include "board/board_task.h"
#include "tasks/task_lists.h"

namespace velkin::testing {
namespace {

// Thirty days in milliseconds: 30 * 86,400,000.
constexpr int64_t kWindow = 2'592'000'000;

// Keeps the order of the list, so comparing the result checks the sorting as well as the members.
std::vector<std::string> ids_of(const Json& list) {
  std::vector<std::string> out;
  for (const auto& t : list) out.push_back(t.value("id", ""));
  return out;
}

// Four tasks are made and two come back: completing one and archiving another takes both out. The
// figures of the first are built from rows that must count and rows that must not.
TEST(TasksList, OpenTasksOnlyWithOwnDayFiguresAndRule) {
  TestApp app;
  auto tue = make_task_id(app, "tue", {{"scheduled_date", "2024-03-05"}});
  auto loose = make_task_id(app, "loose");
  auto done = make_task_id(app, "done");
  auto archived = make_task_id(app, "archived");
  ASSERT_TRUE(app.call("task_complete", {{"id", done}}).ok);
  run_sql(app, "UPDATE task SET status = 'archived' WHERE id = ?1", {archived});
  // Only a block on the task's own scheduled_date counts: b1 gives 600 - 540 = 60 minutes, while
  // the 30 minutes of b2 fall on the next day and are left out.
  add_block(app, "b1", tue, "2024-03-05", 540, 600);
  add_block(app, "b2", tue, "2024-03-06", 600, 630);
  add_block(app, "b3", loose, "2024-03-05", 600, 630);
  // The done column holds 1, 0 and 5. The 5 counts as one done item, not as five, so the answer is
  // 2 of 3.
  run_sql(app,
          "INSERT INTO checklist_item (id, task_id, text, done, sort_order, created_at, updated_at) VALUES"
          " ('c1', ?1, 'x', 1, 1, 0, 0), ('c2', ?1, 'y', 0, 2, 0, 0), ('c3', ?1, 'z', 5, 3, 0, 0)",
          {tue});
  run_sql(app,
          "INSERT INTO recurrence (id, freq, interval, weekdays, month_day, start_date, end_date, generated_through,"
          " title, created_at, updated_at) VALUES ('r1', 'weekly', 2, 31, NULL, '2024-03-04', NULL, '2024-03-04',"
          " 'tue', 0, 0)");
  // The link to r1 is what gives the task its recurrence_rule. The rule in the answer has six
  // fields; the title and generated_through of the row stay out of it.
  run_sql(app, "UPDATE task SET recurrence_id = 'r1', occurrence_date = '2024-03-05' WHERE id = ?1", {tue});

  auto r = app.call("tasks_list");
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_TRUE(r.events.empty());
  ASSERT_EQ(ids_of(r.value), (std::vector<std::string>{tue, loose}));
  const Json& first = r.value[0];
  EXPECT_EQ(first["blocked_minutes"], 60);
  EXPECT_EQ(first["checklist_done"], 2);
  EXPECT_EQ(first["checklist_total"], 3);
  EXPECT_EQ(dump_json(first["recurrence_rule"]),
            R"({"freq":"weekly","interval":2,"weekdays":31,"month_day":null,"start_date":"2024-03-04","end_date":null})");
  const Json& second = r.value[1];
  EXPECT_EQ(second["blocked_minutes"], 0);  // no day: no block counts
  EXPECT_EQ(second["checklist_total"], 0);
  EXPECT_EQ(second["recurrence_rule"], nullptr);

  // The order of the keys is checked too: 17 keys end with updated_at at index 16, and the four
  // computed ones follow it.
  std::vector<std::string> keys;
  for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
  ASSERT_EQ(keys.size(), 21u);
  EXPECT_EQ(std::vector<std::string>(keys.begin() + 16, keys.end()),
            (std::vector<std::string>{"updated_at", "blocked_minutes", "checklist_done", "checklist_total",
                                      "recurrence_rule"}));
}

// The list is written row by row from one statement: its text is the one the entries built
// one by one give, for rows of every shape (two occurrences of one rule, texts that need
// escaping, fractional orders, empty and full optional fields).
TEST(TasksList, TextIsTheEntriesOneByOne) {
  TestApp app;
  run_sql(app,
          "INSERT INTO recurrence (id, freq, interval, weekdays, month_day, start_date, end_date, generated_through,"
          " title, created_at, updated_at) VALUES ('r1', 'daily', 1, NULL, NULL, '2024-03-01', '2024-12-31',"
          " '2024-03-05', 'r', 0, 0)");
  auto a = make_task_id(app, "quote \" back \\ tab \t caf\u00e9 \U0001F600", {{"scheduled_date", "2024-03-05"}});
  auto b = make_task_id(app, "b", {{"scheduled_date", "2024-03-04"}, {"notes", "line\nline"}, {"planned_minutes", 45}});
  auto c = make_task_id(app, "c");
  // Today's occurrence and a later one (earlier untouched ones are pruned).
  run_sql(app, "UPDATE task SET recurrence_id = 'r1', occurrence_date = '2024-03-05' WHERE id = ?1", {a});
  run_sql(app, "UPDATE task SET recurrence_id = 'r1', occurrence_date = '2024-03-07' WHERE id = ?1", {b});
  // The sum 0.1 + 0.2 is 0.30000000000000004 as a double, so a writer that rounds to fewer digits
  // would give another text. The empty next_step must stay distinct from a null one.
  run_sql(app, "UPDATE task SET sort_order = 0.1 + 0.2, next_step = '', review_left_date = '2024-03-01' WHERE id = ?1",
          {c});
  // The two blocks meet at minute 15 and end at 1440, the end of the day, so they fill all of b's
  // own day: 15 + 1425 minutes.
  add_block(app, "b1", b, "2024-03-04", 0, 15);
  add_block(app, "b2", b, "2024-03-04", 15, 1440);
  run_sql(app,
          "INSERT INTO checklist_item (id, task_id, text, done, sort_order, created_at, updated_at) VALUES"
          " ('c1', ?1, 'x', 0, 1, 0, 0)",
          {c});

  // call_text gives the answer as text, so the comparison at the end covers key order, escaping
  // and number format, which comparing parsed values could miss.
  auto answer = app.host().call_text("tasks_list", "{}");
  ASSERT_TRUE(answer.ok) << answer.text;
  std::string want;
  {
    // The connection is locked only after the command has answered, and the block gives it back
    // before the texts are compared.
    auto conn = app.db().lock();
    auto tasks = open_tasks(*conn);
    ASSERT_TRUE(tasks.ok());
    ASSERT_EQ(tasks->size(), 3u);
    Json list = Json::array();
    // The reference: each task is loaded on its own and serialized as a board entry, in the order
    // open_tasks gives.
    for (const auto& t : *tasks) {
      auto entry = load_board_task(*conn, t);
      ASSERT_TRUE(entry.ok());
      list.push_back(serialize_board_task(*entry));
    }
    want = dump_json(list);
  }
  EXPECT_EQ(answer.text, want);
}

// A value of the wrong kind in any row fails the whole list; nothing is answered in part.
TEST(TasksList, AValueOfTheWrongKindFailsTheWholeList) {
  TestApp app;
  // A blob in a text column, a text in a number column and a fraction in an integer column. The
  // database stores all three, so the mismatch shows only when the row is read.
  for (const char* set : {"title = x'37'", "day_order = 'x'", "planned_minutes = 2.5"}) {
    SCOPED_TRACE(set);
    // Clears the row spoiled in the round before, so that each failure comes from the value under
    // test.
    run_sql(app, "DELETE FROM task");
    make_task_id(app, "fine");
    auto bad = make_task_id(app, "bad");
    run_sql(app, std::string("UPDATE task SET ") + set + " WHERE id = ?1", {bad});
    auto r = app.call("tasks_list");
    EXPECT_TRUE(r.failed()) << dump_json(r.value);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(r.message().rfind("database error: ", 0), 0u) << r.message();
  }
}

TEST(TasksList, EmptyListIsAnEmptyArray) {
  TestApp app;
  auto r = app.call("tasks_list");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(dump_json(r.value), "[]");
}

// Each test gets a fresh app. Completion times are written straight into the rows, so a test can
// place a task to the millisecond on either side of a window's edge.
class CompletedList : public ::testing::Test {
 protected:
  TestApp app;

  // Sets status and time independently of task_complete, which also allows pairs such as an open
  // task with a completion time.
  std::string completed_at(const std::string& title, int64_t at, const std::string& status = "done") {
    auto id = make_task_id(app, title);
    run_sql(app, "UPDATE task SET status = ?2, completed_at = ?3 WHERE id = ?1", {id, status, at});
    return id;
  }

  // Besides returning the ids, checks on each call that reading the list succeeds and sends no
  // event.
  std::vector<std::string> list(Json args = Json::object()) {
    auto r = app.call("tasks_list_completed", args);
    EXPECT_TRUE(r.ok) << dump_json(r.value);
    EXPECT_TRUE(r.events.empty());
    return ids_of(r.value);
  }
};

// With now at t the window runs from t + 1 - kWindow to t, both included, so one millisecond
// further on either side drops out. A row also needs a completion time and the status done or
// archived; the newest comes first.
TEST_F(CompletedList, WindowWithoutBeforeEndsAtNowInclusive) {
  const int64_t t = app.clock().now_ms();
  auto now = completed_at("now", t);
  auto oldest = completed_at("oldest", t + 1 - kWindow);
  completed_at("too old", t + 1 - kWindow - 1);
  completed_at("future", t + 1);
  auto archived = completed_at("archived", t - 10, "archived");
  auto open_with_time = completed_at("open", t - 10, "todo");
  (void)open_with_time;
  auto no_time = make_task_id(app, "no time");
  run_sql(app, "UPDATE task SET status = 'done' WHERE id = ?1", {no_time});
  EXPECT_EQ(list(), (std::vector<std::string>{now, archived, oldest}));
}

TEST_F(CompletedList, EachRowHasOnlyItsOwnValues) {
  // Read one after another into one task: long texts, then none, then short ones.
  const int64_t t = app.clock().now_ms();
  // The times t - 1, t - 2 and t - 3 fix the reading order as full, bare, small. A value left over
  // from the row before would then show up in bare or small.
  auto full = completed_at("a title long enough to need storage of its own", t - 1);
  run_sql(app,
          "UPDATE task SET notes = ?2, next_step = ?2, planned_minutes = 25, scheduled_date = '2024-03-01',"
          " review_left_date = '2024-03-02' WHERE id = ?1",
          {full, std::string(300, 'n')});
  auto bare = completed_at("b", t - 2);
  auto small = completed_at("c", t - 3, "archived");
  run_sql(app, "UPDATE task SET notes = 'x', scheduled_date = '2024-01-01' WHERE id = ?1", {small});
  auto r = app.call("tasks_list_completed");
  ASSERT_TRUE(r.ok);
  auto conn = app.db().lock();
  auto rows = completed_tasks(*conn, app.clock(), std::nullopt);
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[1].id, bare);
  // The row before has 300 characters of notes; this one has none and must not inherit them.
  EXPECT_EQ((*rows)[1].notes, std::nullopt);
  EXPECT_EQ((*rows)[2].notes, "x");
  EXPECT_EQ(dump_json(r.value), dump_json(serialize_tasks(*rows)));
}

TEST_F(CompletedList, AValueOfTheWrongKindFailsTheWholeList) {
  // A text, an optional text, a number and an optional integer column, each in the last row.
  const int64_t t = app.clock().now_ms();
  for (const char* set : {"title = x'37'", "notes = x'6e'", "sort_order = 'high'", "planned_minutes = 2.5"}) {
    SCOPED_TRACE(set);
    run_sql(app, "DELETE FROM task");
    // The list runs from newest to oldest, so t - 2 puts the bad row after a good one that has
    // already been read.
    completed_at("fine", t - 1);
    auto bad = completed_at("bad", t - 2);
    run_sql(app, std::string("UPDATE task SET ") + set + " WHERE id = ?1", {bad});
    auto r = app.call("tasks_list_completed");
    EXPECT_TRUE(r.failed()) << dump_json(r.value);
    EXPECT_EQ(r.message().rfind("database error: ", 0), 0u) << r.message();
  }
}

// A given before is itself excluded and the lower edge is included: for 1,000,000 the row at
// 999,999 and the one exactly kWindow earlier are in, while the row at 1,000,000 is out.
TEST_F(CompletedList, WindowWithBeforeIsHalfOpenAndSaturates) {
  auto at_before = completed_at("at before", 1'000'000);
  auto first = completed_at("first", 1'000'000 - kWindow);
  auto last = completed_at("last", 999'999);
  completed_at("too early", 1'000'000 - kWindow - 1);
  EXPECT_EQ(list({{"before", 1'000'000}}), (std::vector<std::string>{last, first}));
  EXPECT_EQ(list({{"before", nullptr}}).size(), 0u);  // null: the window around now
  (void)at_before;

  // Subtracting kWindow from the smallest int64 would overflow, so the lower edge has to stop at
  // that value. With before = min the window is empty; with min + 1 it holds exactly the row at
  // min.
  auto min = std::numeric_limits<int64_t>::min();
  completed_at("very old", min);
  EXPECT_TRUE(list({{"before", min}}).empty());
  EXPECT_EQ(list({{"before", min + 1}}).size(), 1u);
  // A fraction is refused as an argument, not rounded to a whole millisecond.
  EXPECT_TRUE(app.call_raw("tasks_list_completed", R"({"before":1.5})").refused());
}

TEST_F(CompletedList, SameMillisecondPutsTheLargerIdFirst) {
  const int64_t t = app.clock().now_ms() - 5;
  auto a = completed_at("a", t);
  auto b = completed_at("b", t);
  // The expected order rests on b having the larger id, so that is checked first.
  ASSERT_LT(a, b);
  EXPECT_EQ(list(), (std::vector<std::string>{b, a}));
}

// The second call comes 100 ms later and must return the same task with the first completion time,
// yet it sends the event again.
TEST(Completion, CompleteIsIdempotentAndAlwaysNotifies) {
  TestApp app;
  auto id = make_task_id(app, "a", {{"scheduled_date", "2024-03-05"}});
  app.clock().advance(100);
  auto r = app.call("task_complete", {{"id", id}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.event_names(), kChanged);
  EXPECT_EQ(r.value["status"], "done");
  // The app's clock starts at 1709640000000, so the last digits show the 100 ms it was advanced.
  EXPECT_EQ(r.value["completed_at"], 1709640000100);
  EXPECT_EQ(r.value["completed_at"], r.value["updated_at"]);
  // Completing leaves the task's day and its place within that day as they were.
  EXPECT_EQ(r.value["day_order"], 1024.0);
  EXPECT_EQ(r.value["scheduled_date"], "2024-03-05");

  app.clock().advance(100);
  auto again = app.call("task_complete", {{"id", id}});
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.event_names(), kChanged);
  EXPECT_EQ(again.value, r.value);
}

// Refused silently means that no event is sent; the caller still gets an error with its message.
TEST(Completion, ArchivedAndUnknownTasksAreRefusedSilently) {
  TestApp app;
  auto id = make_task_id(app, "a");
  run_sql(app, "UPDATE task SET status = 'archived', completed_at = 5 WHERE id = ?1", {id});
  auto r = app.call("task_complete", {{"id", id}});
  EXPECT_EQ(r.value, Json({{"code", "invalid"}, {"message", "a cleared task cannot be completed"}}));
  EXPECT_TRUE(r.events.empty());
  for (const char* name : {"task_complete", "task_uncomplete"}) {
    auto missing = app.call(name, {{"id", "nope"}});
    EXPECT_EQ(missing.message(), "task not found") << name;
    EXPECT_TRUE(missing.events.empty());
  }
}

TEST(Completion, UncompleteReturnsTheTaskToItsPlace) {
  TestApp app;
  auto a = make_task_id(app, "a");
  auto b = make_task_id(app, "b");
  make_task_id(app, "c");
  ASSERT_TRUE(app.call("task_complete", {{"id", b}}).ok);
  app.clock().advance(7);
  auto r = app.call("task_uncomplete", {{"id", b}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.event_names(), kChanged);
  EXPECT_EQ(r.value["status"], "todo");
  EXPECT_EQ(r.value["completed_at"], nullptr);
  EXPECT_EQ(r.value["updated_at"], 1709640000007);
  // The sort_order given at creation survives completion, which is why b comes back between a at
  // 1024 and c at 3072.
  EXPECT_EQ(r.value["sort_order"], 2048.0);
  EXPECT_EQ(ids_of(app.call("tasks_list").value)[1], b);

  // Archived tasks reopen too; an open one is answered unchanged, still with the event.
  run_sql(app, "UPDATE task SET status = 'archived', completed_at = 1 WHERE id = ?1", {a});
  EXPECT_EQ(app.call("task_uncomplete", {{"id", a}}).value["status"], "todo");
  app.clock().advance(7);
  auto open = app.call("task_uncomplete", {{"id", a}});
  EXPECT_EQ(open.event_names(), kChanged);
  // The clock now stands at 14 ms, but the time is still that of the reopening at 7 ms: a call
  // that changes nothing does not touch updated_at.
  EXPECT_EQ(open.value["updated_at"], 1709640000007);
}

// Five ids are sent and one row is marked. Tasks of today, without a day or already done, and an
// unknown id, are passed over without an error.
TEST(DismissOverdue, MarksOnlyOpenTasksOfEarlierDays) {
  TestApp app;
  auto today = *parse_day(app.clock().local_today());
  auto yesterday = format_day(add_days(today, -1));
  auto overdue = make_task_id(app, "overdue", {{"scheduled_date", yesterday}});
  auto of_today = make_task_id(app, "today", {{"scheduled_date", format_day(today)}});
  auto undated = make_task_id(app, "undated");
  auto done = make_task_id(app, "done", {{"scheduled_date", yesterday}});
  ASSERT_TRUE(app.call("task_complete", {{"id", done}}).ok);
  app.clock().advance(3);

  auto r = app.call("tasks_dismiss_overdue", {{"ids", {overdue, of_today, undated, done, "unknown"}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, nullptr);
  EXPECT_EQ(r.event_names(), kChanged);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE overdue_dismissed_for IS NOT NULL"), 1);
  auto conn = app.db().lock();
  // Joins both columns into one text, so a single read shows the mark and that updated_at moved by
  // 3 ms. The mark is the day the task was scheduled for, not the day of the dismissal.
  auto marked = conn->query_optional<std::string>(
      "SELECT overdue_dismissed_for || '@' || updated_at FROM task WHERE id = ?1", {overdue},
      [](const Row& row) { return row.text(0); });
  ASSERT_TRUE(marked.ok() && marked->has_value());
  EXPECT_EQ(**marked, yesterday + "@1709640000003");
  // Gives the connection back before the next commands run; otherwise it would stay locked to the
  // end of the test.
  conn.unlock();

  // Moving it keeps the old mark.
  ASSERT_TRUE(app.call("task_update", {{"id", overdue}, {"patch", {{"scheduled_date", format_day(today)}}}}).ok);
  EXPECT_EQ(app.call("tasks_list").value[0]["overdue_dismissed_for"], yesterday);
}

// An empty list is a valid call and notifies like a full one. One id that is not a string refuses
// the whole call.
TEST(DismissOverdue, EmptyListStillNotifiesAndBadIdsAreRefused) {
  TestApp app;
  auto r = app.call("tasks_dismiss_overdue", {{"ids", Json::array()}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.event_names(), kChanged);
  auto bad = app.call("tasks_dismiss_overdue", {{"ids", {"a", 3}}});
  EXPECT_TRUE(bad.refused());
  EXPECT_TRUE(bad.events.empty());
}

}  // namespace
}  // namespace velkin::testing
