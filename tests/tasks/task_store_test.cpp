/*
 * Runs the task and time block store functions against the database of a fresh TestApp, so
 * ordering, constraints and row reading are checked on real SQL. Tasks mostly come from
 * make_task_id and commands, run_sql then sets a column directly, and the store functions read the
 * result back. The connection guard is taken once the app-level helpers are finished, or dropped
 * in an inner scope before they go on. Failures arrive as results carrying an error kind and text,
 * which the tests compare.
 */
#include <gtest/gtest.h>

#include "board/block_store.h"
#include "tasks/task_helpers.h"
#include "tasks/task_order.h"
#include "tasks/task_store.h"

namespace velkin::testing {
namespace {

// Exists only in memory until a test inserts it. Nothing but the id varies, and project, day and
// recurrence stay unset, so a plain insert meets no foreign key and no occurrence conflict.
Task sample_task(const std::string& id) {
  Task t;
  t.id = id;
  t.title = "T";
  t.sort_order = 1024;
  t.created_at = 5;
  t.updated_at = 5;
  return t;
}

TEST(TaskStore, JsonHasSeventeenKeysInOrderWithFloatOrders) {
  TestApp app;
  auto t = make_task(app, {{"title", "A"}});
  // Compared as a list, not a set: an object that sorted its keys would fail even with the right
  // seventeen names.
  const std::vector<std::string> keys = {
      "id", "title", "project_id", "scheduled_date", "day_order", "review_left_date", "overdue_dismissed_for",
      "recurrence_id", "occurrence_date", "notes", "status", "sort_order", "planned_minutes", "next_step",
      "completed_at", "created_at", "updated_at"};
  std::vector<std::string> got;
  for (auto it = t.begin(); it != t.end(); ++it) got.push_back(it.key());
  EXPECT_EQ(got, keys);
  // The checks run on the text because a parsed 0 and 0.0 compare equal. The comma searched for
  // after created_at shows that this number ends without a fraction, unlike the two orders.
  std::string text = dump_json(t);
  EXPECT_NE(text.find("\"day_order\":0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\"sort_order\":1024.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\"project_id\":null"), std::string::npos) << text;
  EXPECT_NE(text.find("\"created_at\":1709640000000,"), std::string::npos) << text;
}

// Two ways to the same text are held against each other: write_task_json writes directly,
// serialize_task builds a Json value that is then dumped. A field added to one and forgotten in
// the other shows up here, provided the full task sets it.
TEST(TaskStore, TextIsWrittenAsTheValueIs) {
  Task bare = sample_task("A");
  Task full = sample_task("B\"\\");
  // Holds a valid two-byte letter, a control character and a lone lead byte that is not valid
  // UTF-8, so both writers must also agree on malformed text.
  full.title = "caf\xC3\xA9 \x01 \xC3";
  full.notes = "line\nline";
  full.status = "done";
  full.sort_order = -0.1;
  full.day_order = 1e21;
  // Zero and the empty string are set values and must not come out as null, which is what the bare
  // task covers.
  full.planned_minutes = 0;
  full.next_step = "";
  full.completed_at = -1;
  full.project_id = "P";
  full.scheduled_date = "2026-01-05";
  full.review_left_date = "2026-01-06";
  full.recurrence_id = "R";
  full.occurrence_date = "2026-01-07";
  full.overdue_dismissed_for = "2026-01-08";
  std::vector<Task> tasks = {bare, full};
  for (const auto& t : tasks) {
    JsonText out;
    write_task_json(out, t);
    EXPECT_EQ(out.text(), dump_json(serialize_task(t)));
  }
  EXPECT_EQ(tasks_json_text(tasks), dump_json(serialize_tasks(tasks)));
}

// A new task gets the highest sort_order of its list plus 1024, and an empty list counts as 0:
// 1024, then 2048, then 3072.
TEST(TaskStore, ListEndCountsEveryStatusAndFollowsTheHighestValue) {
  TestApp app;
  auto a = make_task_id(app, "a");
  auto b = make_task_id(app, "b");
  EXPECT_EQ(task_column_f64(app, a, "sort_order"), 1024.0);
  EXPECT_EQ(task_column_f64(app, b, "sort_order"), 2048.0);
  ASSERT_TRUE(app.call("task_complete", {{"id", b}}).ok);
  // The done task at 2048 still counts.
  EXPECT_EQ(task_column_f64(app, make_task_id(app, "c"), "sort_order"), 3072.0);

  auto p = make_project_id(app, "P");
  auto in_p = make_task_id(app, "in p", {{"project_id", p}});
  EXPECT_EQ(task_column_f64(app, in_p, "sort_order"), 1024.0);  // lists of projects are separate
  // The highest value is used as it stands, without a floor at zero: -500 + 1024 = 524.
  run_sql(app, "UPDATE task SET sort_order = -500 WHERE id = ?1", {in_p});
  EXPECT_EQ(task_column_f64(app, make_task_id(app, "next", {{"project_id", p}}), "sort_order"), 524.0);
}

TEST(TaskStore, UpdateRowKeepsCreationRepeatLinkAndDismissal) {
  TestApp app;
  auto id = make_task_id(app, "a");
  run_sql(app,
          "INSERT INTO recurrence (id, freq, interval, start_date, generated_through, title, created_at, updated_at)"
          " VALUES ('r1', 'daily', 1, '2024-03-01', '2024-03-01', 'a', 0, 0)");
  run_sql(app,
          "UPDATE task SET recurrence_id = 'r1', occurrence_date = '2024-03-02', overdue_dismissed_for = '2024-03-02'"
          " WHERE id = ?1",
          {id});
  auto conn = app.db().lock();
  auto stored = task_required(*conn, id);
  ASSERT_TRUE(stored.ok());
  Task changed = *stored;
  // Of these edits only title and updated_at may reach the row. The other four must be ignored,
  // whether they replace a value or clear it.
  changed.title = "new";
  changed.created_at = 1;
  changed.recurrence_id.reset();
  changed.occurrence_date = "2030-01-01";
  changed.overdue_dismissed_for.reset();
  changed.updated_at = 99;
  ASSERT_TRUE(update_task_row(*conn, changed).ok());
  auto after = task_required(*conn, id);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->title, "new");
  EXPECT_EQ(after->updated_at, 99);
  EXPECT_EQ(after->created_at, stored->created_at);
  EXPECT_EQ(after->recurrence_id, std::optional<std::string>("r1"));
  EXPECT_EQ(after->occurrence_date, std::optional<std::string>("2024-03-02"));
  EXPECT_EQ(after->overdue_dismissed_for, std::optional<std::string>("2024-03-02"));

  // A task that is gone: nothing changes, no error.
  EXPECT_TRUE(update_task_row(*conn, sample_task("missing")).ok());
}

TEST(TaskStore, InsertWithSkipFlagIgnoresAnExistingOccurrenceOnly) {
  TestApp app;
  run_sql(app,
          "INSERT INTO recurrence (id, freq, interval, start_date, generated_through, title, created_at, updated_at)"
          " VALUES ('r1', 'daily', 1, '2024-03-01', '2024-03-01', 'a', 0, 0)");
  auto conn = app.db().lock();
  Task occ = sample_task("occ1");
  occ.recurrence_id = "r1";
  occ.occurrence_date = "2024-03-05";
  // The value in the result tells whether a row was added, so a skipped duplicate is a success
  // holding false, not an error.
  auto first = insert_task(*conn, occ, true);
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(*first);

  Task again = occ;
  // With a fresh id, the conflict can only come from the pair of recurrence and occurrence date.
  again.id = "occ2";
  auto skipped = insert_task(*conn, again, true);
  ASSERT_TRUE(skipped.ok());
  EXPECT_FALSE(*skipped);
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM task"), 1);

  auto refused = insert_task(*conn, again, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), AppError::Kind::Invalid);
  // rfind from position 0 works as a starts-with test; the rest of the text is left open.
  EXPECT_EQ(refused.error().text().rfind("constraint violated: ", 0), 0u) << refused.error().text();

  // Ordinary tasks (no pair) never conflict.
  EXPECT_TRUE(*insert_task(*conn, sample_task("plain1"), true));
  EXPECT_TRUE(*insert_task(*conn, sample_task("plain2"), true));
}

TEST(TaskStore, UnknownProjectIsAConstraintViolation) {
  TestApp app;
  auto conn = app.db().lock();
  Task t = sample_task("x");
  t.project_id = "nope";
  auto r = insert_task(*conn, t, false);
  ASSERT_FALSE(r.ok());
  // The violation is reported by the insert itself, and the displayed text is the database's
  // message behind the prefix.
  EXPECT_EQ(display_app_error(r.error()), "constraint violated: FOREIGN KEY constraint failed");
}

TEST(TaskStore, BadColumnValueFailsTheReadAsDatabaseError) {
  TestApp app;
  auto a = make_task_id(app, "a");
  // This row stays sound, so a failing open_tasks below shows that one bad row fails the whole
  // list.
  make_task_id(app, "b");
  // SQLite keeps text it cannot convert even in a numeric column, so the update succeeds and the
  // fault appears only on reading, as Internal rather than Invalid.
  run_sql(app, "UPDATE task SET sort_order = 'high' WHERE id = ?1", {a});
  auto conn = app.db().lock();
  auto one = get_task(*conn, a);
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.error().kind(), AppError::Kind::Internal);
  EXPECT_EQ(one.error().text().rfind("database error: ", 0), 0u) << one.error().text();
  // No partial list either.
  EXPECT_FALSE(open_tasks(*conn).ok());
}

TEST(TaskStore, CleanTitleTrimsUnicodeWhiteSpaceOnly) {
  // An empty out means the title must be refused; otherwise it is the exact text expected, with
  // inner spaces and line breaks kept.
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  const std::vector<Case> cases = {
      {"  Plan  the week \t", "Plan  the week"},
      {" \t\r\n ", std::nullopt},
      {"", std::nullopt},
      {"\u00a0\u3000\u2028", std::nullopt},       // no-break, ideographic space, line separator
      {"\u3000Task\u00a0", "Task"},
      {"\u200bTask", "\u200bTask"},                  // zero width space is not White_Space
      {"a\nb", "a\nb"},
  };
  for (const auto& c : cases) {
    auto r = clean_task_title(c.in);
    if (c.out) {
      ASSERT_TRUE(r.ok()) << c.in;
      EXPECT_EQ(*r, *c.out);
    } else {
      ASSERT_FALSE(r.ok()) << c.in;
      EXPECT_EQ(r.error(), AppError::invalid("title must not be empty"));
    }
  }
}

TEST(TaskStore, OpenTasksAreTodoOnlyByOrderThenId) {
  TestApp app;
  auto a = make_task_id(app, "a");
  auto b = make_task_id(app, "b");
  auto c = make_task_id(app, "c");
  auto d = make_task_id(app, "d");
  // Gives a and c the same order, so only the id can separate them. The expected result relies on
  // ids being handed out in ascending order.
  run_sql(app, "UPDATE task SET sort_order = 10 WHERE id IN (?1, ?2)", {a, c});
  run_sql(app, "UPDATE task SET status = 'archived' WHERE id = ?1", {b});
  ASSERT_TRUE(app.call("task_complete", {{"id", d}}).ok);
  auto conn = app.db().lock();
  auto open = open_tasks(*conn);
  ASSERT_TRUE(open.ok());
  ASSERT_EQ(open->size(), 2u);
  EXPECT_EQ((*open)[0].id, a);  // equal orders: the smaller id first
  EXPECT_EQ((*open)[1].id, c);
}

TEST(DayOrderStore, NextDayOrderAndBlockHelpers) {
  TestApp app;
  auto task_id = make_task_id(app, "t", {{"scheduled_date", "2024-03-05"}});
  {
    auto conn = app.db().lock();
    // No day gives 0, while a day without tasks starts at 0 + 1024. The task made above lies on
    // another day and does not count.
    EXPECT_EQ(*next_day_order(*conn, std::nullopt), 0.0);
    EXPECT_EQ(*next_day_order(*conn, std::string("2024-03-09")), 1024.0);
  }
  ASSERT_TRUE(app.call("task_complete", {{"id", task_id}}).ok);
  // The next order on this day is then 3072 + 1024 = 4096.
  run_sql(app, "UPDATE task SET day_order = 3072 WHERE id = ?1", {task_id});
  // The starts 540, 480 and 600 are chosen so that sorting by day (b3, b1, b2) or by insertion
  // (b1, b2, b3) would differ from the expected b2, b1, b3.
  add_block(app, "b1", task_id, "2024-03-06", 540, 600);
  add_block(app, "b2", task_id, "2024-03-07", 480, 510);
  add_block(app, "b3", task_id, "2024-03-05", 600, 660);
  auto conn = app.db().lock();
  // A done task still counts for its day.
  EXPECT_EQ(*next_day_order(*conn, std::string("2024-03-05")), 4096.0);

  auto blocks = blocks_of_task(*conn, task_id);
  ASSERT_TRUE(blocks.ok());
  std::vector<std::string> ids;
  for (const auto& b : *blocks) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b2", "b1", "b3"}));  // by start minute, whatever the day

  // Removes b1 and b2, which lie on other days, and keeps b3.
  ASSERT_TRUE(delete_blocks_off_day(*conn, task_id, std::string("2024-03-05")).ok());
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM time_block"), 1);
  // Reuses the id of the block that is left. Its minutes 0 to 15 do not touch 600 to 660, so an
  // overlap cannot be the reason for the refusal.
  Block dup{"b3", task_id, "2024-03-05", 0, 15, 0, 0};
  auto refused = insert_block(*conn, dup);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text().rfind("constraint violated: ", 0), 0u);
  // Without a day there is nothing to keep, so the last block of the task goes too.
  ASSERT_TRUE(delete_blocks_off_day(*conn, task_id, std::nullopt).ok());
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM time_block"), 0);
}

}  // namespace
}  // namespace velkin::testing
