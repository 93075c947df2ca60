/*
 * Runs the review_pending and review_apply commands against a TestApp and checks their values,
 * their events and the rows they leave behind. The fixture fixes today's date and shows the
 * windows; a test then places tasks on days around that date, asks for the due ones and applies
 * choices to them. The two commands share the tasks' day, order and review mark, and pending also
 * depends on the stored date of the last review. The order of calls therefore matters: a non-empty
 * pending answer uses up the day, while an empty one does not.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "recurrence/recurrence_helpers.h"

namespace velkin::testing {
namespace {

// An entry without an id adds an empty string, so positions and length still match the list. A
// JSON null iterates as empty and gives an empty vector.
std::vector<std::string> ids_of(const Json& list) {
  std::vector<std::string> out;
  for (const auto& t : list) out.push_back(t.value("id", ""));
  return out;
}

// Today is Tuesday 2024-03-05 and the main window is shown.
class Review : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so tasks, settings and the clock do not carry
  // over from one test to the next.
  TestApp app;
  // The focus bar is made visible as well, so when a call from it gets nothing, the cause is which
  // window called and not a hidden window.
  void SetUp() override {
    set_today(app, "2024-03-05");
    app.host().set_window_visible("main", true);
    app.host().set_window_visible("focusbar", true);
  }

  // Tasks made on one day get rising orders in steps of 1024, so the sequence of these calls sets
  // their places unless a test overwrites day_order.
  std::string task_on(const std::string& day, const std::string& title = "t") {
    return make_task_id(app, title, {{"scheduled_date", day}});
  }
  // Not a plain read: a non-empty answer also stores today's date, and a second call on the same
  // day then returns an empty array.
  CallResult pending(const std::string& window = "main") { return app.call("review_pending", Json::object(), window); }
  // In the calls the nested braces stand for the array, one choice object and its key/value pairs.
  // With one level fewer, the pairs would build a single object instead of an array of choices.
  CallResult apply(Json choices, const std::string& window = "main") {
    return app.call("review_apply", {{"choices", std::move(choices)}}, window);
  }
  std::string last_shown() { return text_column(app, "SELECT value FROM setting WHERE key = 'review.last_shown_date'"); }
  // The row is written directly, with zero times and the columns not named here left at their
  // defaults, which is enough for the review to see a running session.
  void open_session(const std::string& task_id) {
    run_sql(app,
            "INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)"
            " VALUES ('s1', ?1, 'open', 0, 0, 0, 0)",
            {task_id});
  }
};

// Due means open, on a day before today, and not marked as left for that same day. The list is
// sorted by day and then by day_order.
TEST_F(Review, DueTasksInReviewOrder) {
  auto b = task_on("2024-03-04", "b");
  auto a = task_on("2024-03-04", "a");
  auto early = task_on("2024-03-01", "early");
  task_on("2024-03-05", "today");
  task_on("2024-03-06", "tomorrow");
  make_task_id(app, "no day");
  auto done = task_on("2024-03-01", "done");
  ASSERT_TRUE(app.call("task_complete", {{"id", done}}).ok);
  auto left = task_on("2024-03-04", "left");
  // The mark equals the task's own day, which takes the task out of the review.
  run_sql(app, "UPDATE task SET review_left_date = '2024-03-04' WHERE id = ?1", {left});
  auto left_elsewhere = task_on("2024-03-04", "left elsewhere");
  // This mark names the 2nd while the task stands on the 4th, so it does not count and the task is
  // still due. Order 99999 puts it last on its day.
  run_sql(app, "UPDATE task SET review_left_date = '2024-03-02', day_order = 99999 WHERE id = ?1", {left_elsewhere});
  // Dismissing a task as overdue does not remove it from the review; it is expected in the list
  // below.
  auto dismissed = task_on("2024-03-03", "dismissed");
  ASSERT_TRUE(app.call("tasks_dismiss_overdue", {{"ids", {dismissed}}}).ok);
  // b was made first, so it comes before a on their day until a is put above it.
  run_sql(app, "UPDATE task SET day_order = 10 WHERE id = ?1", {a});

  auto r = pending();
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  // By day: early on the 1st, dismissed on the 3rd, then on the 4th a with order 10, b, and
  // left_elsewhere with 99999.
  EXPECT_EQ(ids_of(r.value), (std::vector<std::string>{early, dismissed, a, b, left_elsewhere}));
  EXPECT_EQ(r.value[0].size(), 17u);  // plain Task records
  EXPECT_EQ(last_shown(), "\"2024-03-05\"");
  EXPECT_TRUE(r.events.empty());
}

// The first call finds nothing and must leave the day unused, or the task added next would not be
// shown.
TEST_F(Review, ShownOncePerDayOnlyWhenSomethingWasDue) {
  auto r = pending();
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json::array());
  EXPECT_EQ(last_shown(), "<none>");  // an empty list records nothing

  auto yesterday = task_on("2024-03-04");
  EXPECT_EQ(ids_of(pending().value), (std::vector<std::string>{yesterday}));
  EXPECT_EQ(pending().value, Json::array());  // the second time that day

  // On the 4th the task's day is today, so it is not due. The date recorded is still the 5th.
  set_today(app, "2024-03-04");  // the clock went back
  EXPECT_EQ(pending().value, Json::array());
  // The 6th is later than the recorded 5th and the task was never handled, so it is offered again.
  set_today(app, "2024-03-06");
  EXPECT_EQ(ids_of(pending().value), (std::vector<std::string>{yesterday}));
}

TEST_F(Review, OnlyTheVisibleMainWindowIsReviewed) {
  auto yesterday = task_on("2024-03-04");
  auto from_bar = pending("focusbar");
  ASSERT_TRUE(from_bar.ok);
  EXPECT_EQ(from_bar.value, Json::array());
  // The two commands treat another window differently: pending succeeds with an empty array, apply
  // fails with an error.
  auto apply_from_bar = apply({{{"task_id", yesterday}, {"action", "today"}}}, "focusbar");
  EXPECT_EQ(apply_from_bar.error_code(), "invalid");
  EXPECT_EQ(apply_from_bar.message(), "review is only available in main");
  EXPECT_TRUE(apply_from_bar.events.empty());
  // A window argument changes nothing: the caller's window comes from the shell.
  auto spoofed = app.call("review_pending", {{"window", "main"}, {"label", "main"}}, "focusbar");
  EXPECT_EQ(spoofed.value, Json::array());

  app.host().set_window_visible("main", false);
  EXPECT_EQ(pending().value, Json::array());
  // Neither the calls from the bar nor the one with main hidden recorded the day; otherwise the
  // last call of this test would come back empty.
  EXPECT_EQ(last_shown(), "<none>");
  EXPECT_EQ(text_column(app, "SELECT scheduled_date FROM task WHERE id = ?1", {yesterday}), "2024-03-04");

  app.host().set_window_visible("main", true);
  EXPECT_EQ(ids_of(pending().value), (std::vector<std::string>{yesterday}));
}

// While a session runs, pending is empty without using up the day, and apply is an error that
// leaves the review mark unset.
TEST_F(Review, AnOpenSessionStopsTheReview) {
  auto yesterday = task_on("2024-03-04");
  open_session(yesterday);
  EXPECT_EQ(pending().value, Json::array());
  EXPECT_EQ(last_shown(), "<none>");
  auto r = apply({{{"task_id", yesterday}, {"action", "leave"}}});
  EXPECT_EQ(r.message(), "stop the session before applying the review");
  EXPECT_EQ(text_column(app, "SELECT review_left_date FROM task WHERE id = ?1", {yesterday}), "<none>");
}

TEST_F(Review, ActionsMoveLeaveAndUnschedule) {
  auto to_today = task_on("2024-03-04", "to today");
  auto second_today = task_on("2024-03-03", "second");
  auto leave = task_on("2024-03-04", "leave");
  auto off = task_on("2024-03-01", "off");
  task_on("2024-03-05", "already today");  // day_order 1024 on today
  // to_today has a block on its old day and one already on the target day. The move drops the
  // first and keeps the second.
  add_block(app, "b-old", to_today, "2024-03-04", 540, 600);
  add_block(app, "b-today", to_today, "2024-03-05", 600, 660);
  add_block(app, "b-leave", leave, "2024-03-04", 540, 600);
  add_block(app, "b-off", off, "2024-03-01", 540, 600);
  const double leave_order = task_column_f64(app, leave, "day_order");

  // Moves the clock off the creation time, so that updated_at shows whether apply touched a row.
  app.clock().advance(1000);
  auto r = apply({{{"task_id", to_today}, {"action", "today"}, {"note", "ignored"}},
                  {{"task_id", leave}, {"action", "leave"}},
                  {{"task_id", off}, {"action", "unschedule"}},
                  {{"task_id", second_today}, {"action", "today"}}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value, nullptr);
  EXPECT_EQ(r.event_names(), kChanged);

  EXPECT_EQ(text_column(app, "SELECT scheduled_date FROM task WHERE id = ?1", {to_today}), "2024-03-05");
  // The task already on today has 1024, so the first one moved gets 1024 + 1024 = 2048 and the
  // next 3072.
  EXPECT_EQ(task_column_f64(app, to_today, "day_order"), 2048);
  EXPECT_EQ(task_column_f64(app, second_today, "day_order"), 3072);  // after the first, in choice order
  EXPECT_EQ(text_column(app, "SELECT group_concat(id) FROM time_block WHERE task_id = ?1", {to_today}), "b-today");

  // The mark is the task's own day, not the date of the review. In SQL a NULL on either side would
  // make the whole string NULL.
  EXPECT_EQ(text_column(app, "SELECT scheduled_date || '/' || review_left_date FROM task WHERE id = ?1", {leave}),
            "2024-03-04/2024-03-04");
  EXPECT_EQ(task_column_f64(app, leave, "day_order"), leave_order);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block WHERE id = 'b-leave'"), 1);

  EXPECT_EQ(text_column(app, "SELECT scheduled_date FROM task WHERE id = ?1", {off}), "<none>");
  EXPECT_EQ(task_column_f64(app, off, "day_order"), 0);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block WHERE task_id = '" + off + "'"), 0);
  EXPECT_EQ(task_column_f64(app, off, "updated_at"), 1709640000000 + 1000);

  // The left task stays out of later reviews while it keeps its day.
  set_today(app, "2024-03-08");
  // Those three are the one already there, to_today and second_today. The unscheduled task has no
  // day and cannot be overdue.
  auto later = ids_of(pending().value);
  EXPECT_EQ(later.size(), 3u);  // the three on the 5th
  EXPECT_EQ(std::count(later.begin(), later.end(), leave), 0);
}

// In the failing pairs the first choice is valid by itself, so its unchanged day shows that a
// later bad choice stops the whole batch.
TEST_F(Review, ApplyRefusesChangedOrRepeatedTasksAndAppliesNothing) {
  auto first = task_on("2024-03-04", "first");
  auto second = task_on("2024-03-04", "second");
  auto twice = apply({{{"task_id", first}, {"action", "today"}}, {{"task_id", first}, {"action", "leave"}}});
  EXPECT_EQ(twice.message(), "duplicate review task");
  EXPECT_EQ(text_column(app, "SELECT scheduled_date FROM task WHERE id = ?1", {first}), "2024-03-04");

  auto missing = apply({{{"task_id", first}, {"action", "today"}}, {{"task_id", "nope"}, {"action", "today"}}});
  EXPECT_EQ(missing.error_code(), "not_found");
  EXPECT_EQ(text_column(app, "SELECT scheduled_date FROM task WHERE id = ?1", {first}), "2024-03-04");

  ASSERT_TRUE(app.call("task_complete", {{"id", second}}).ok);
  auto changed = apply({{{"task_id", first}, {"action", "today"}}, {{"task_id", second}, {"action", "leave"}}});
  EXPECT_EQ(changed.message(), "a reviewed task has changed; reopen the review later");
  EXPECT_TRUE(changed.events.empty());
  EXPECT_EQ(text_column(app, "SELECT scheduled_date FROM task WHERE id = ?1", {first}), "2024-03-04");

  // Leaving sets the mark to the task's day, so the task is no longer due and the next choice for
  // it counts as changed.
  ASSERT_TRUE(apply({{{"task_id", first}, {"action", "leave"}}}).ok);
  auto left_already = apply({{{"task_id", first}, {"action", "today"}}});
  EXPECT_EQ(left_already.message(), "a reviewed task has changed; reopen the review later");

  // No choices is a valid request, and the change event is still sent.
  auto empty = apply(Json::array());
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.event_names(), kChanged);

  // Ill-formed choices never reach the handler.
  auto bad_action = apply({{{"task_id", first}, {"action", "later"}}});
  // A refused call carries a plain string as its value, unlike handler errors, which have a code
  // and a message.
  ASSERT_TRUE(bad_action.refused());
  EXPECT_EQ(bad_action.value,
            "invalid args `choices` for command `review_apply`: unknown variant `later`, expected one of `today`, "
            "`leave`, `unschedule`");
  auto no_action = apply({{{"task_id", first}}});
  EXPECT_EQ(no_action.value, "invalid args `choices` for command `review_apply`: missing field `action`");
  EXPECT_TRUE(app.call("review_apply", Json::object()).refused());
}

// On the 6th, pending first creates that day's occurrence and then lists what is due. The new
// occurrence is on today, so the list holds just the origin from the 5th, while the events
// announce the new row.
TEST_F(Review, TodaysOccurrencesAreMadeFirstAndAnnounced) {
  auto origin = task_on("2024-03-05", "Journal");
  set_rule(app, origin, daily());
  auto r = pending();
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json::array());
  EXPECT_TRUE(r.events.empty());

  set_today(app, "2024-03-06");
  ASSERT_TRUE(app.call("task_update", {{"id", origin}, {"patch", {{"notes", "kept"}}}}).ok);  // touched: not pruned
  auto next = pending();
  ASSERT_TRUE(next.ok);
  EXPECT_EQ(next.event_names(), (std::vector<std::string>{"tasks://changed", "tasks://recurrence-changed"}));
  EXPECT_EQ(ids_of(next.value), (std::vector<std::string>{origin}));
  EXPECT_EQ(occurrences_of(app, rule_of(app, origin)).count("2024-03-06"), 1u);
}

}  // namespace
}  // namespace velkin::testing
