/*
 * Checks how occurrences of repeat rules are made and cleared away. Viewing a window, a week board
 * or the task list makes the days that are due and moves the rule's generated_through bookmark
 * forward; the task list also prunes older untouched tasks once a newer occurrence is due. The
 * tests set today by hand, trigger one of these calls, and compare the days that exist afterwards,
 * the bookmark and the events. Days the bookmark has passed are not made again, which keeps a
 * deleted occurrence from coming back.
 */
#include <gtest/gtest.h>

#include "recurrence/recurrence_helpers.h"

namespace velkin::testing {
namespace {

// Expected when a call made or pruned an occurrence; comparing the whole list fixes the order of
// the two events as well.
const std::vector<std::string> kBothEvents = {"tasks://changed", "tasks://recurrence-changed"};

// The fixture's rule falls on Mondays and Thursdays and was made from a task on Tuesday
// 2024-03-05, which is today at the start. That task counts as an occurrence, so the 5th appears
// in the expected lists although it is neither weekday.
class Generation : public StandupRuleTest {};

TEST_F(Generation, ViewingThreeWeeksAheadFirstLosesNoWeekInBetween) {
  // The week of Monday 2024-03-25, three weeks ahead, is the first one looked at.
  EXPECT_TRUE(view_window(app, "2024-03-25", "2024-03-31"));
  // The bookmark starts at the 5th, so the 7th, 11th, 14th, 18th and 21st are made on the way to
  // the window, then the 25th and 28th inside it. Making the window alone and moving the bookmark
  // to the 31st would lose the five in between.
  const std::vector<std::string> all = {"2024-03-05", "2024-03-07", "2024-03-11", "2024-03-14",
                                        "2024-03-18", "2024-03-21", "2024-03-25", "2024-03-28"};
  EXPECT_EQ(days_of(occurrences_of(app, rule)), all);
  EXPECT_EQ(text_column(app, "SELECT generated_through FROM recurrence WHERE id = ?1", {rule}), "2024-03-31");

  // Then each week in between: every occurrence is there and nothing is made twice.
  auto before = occurrences_of(app, rule);
  EXPECT_FALSE(view_window(app, "2024-03-04", "2024-03-10"));
  EXPECT_FALSE(view_window(app, "2024-03-11", "2024-03-17"));
  EXPECT_FALSE(view_window(app, "2024-03-18", "2024-03-24"));
  EXPECT_EQ(occurrences_of(app, rule), before);

  // Each occurrence lies on its own day, made untouched from the template.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE recurrence_id = '" + rule +
                           "' AND (scheduled_date IS NOT occurrence_date OR updated_at <> created_at"
                           " OR title <> 'Standup' OR status <> 'todo')"),
            0);
}

TEST_F(Generation, SameWindowTwiceCreatesNothingTheSecondTime) {
  EXPECT_TRUE(view_window(app, "2024-03-11", "2024-03-17"));
  auto first = occurrences_of(app, rule);
  EXPECT_EQ(days_of(first), (std::vector<std::string>{"2024-03-05", "2024-03-07", "2024-03-11", "2024-03-14"}));
  EXPECT_FALSE(view_window(app, "2024-03-11", "2024-03-17"));
  EXPECT_EQ(occurrences_of(app, rule), first);
  // Even with generated_through put back, the unique (rule, day) index keeps one task per day.
  run_sql(app, "UPDATE recurrence SET generated_through = '2024-03-05' WHERE id = ?1", {rule});
  EXPECT_FALSE(view_window(app, "2024-03-11", "2024-03-17"));
  EXPECT_EQ(occurrences_of(app, rule), first);
}

TEST_F(Generation, AnOccurrenceTheUserDeletedIsNotMadeAgain) {
  EXPECT_TRUE(view_window(app, "2024-03-04", "2024-03-10"));
  auto thursday = occurrences_of(app, rule).at("2024-03-07");
  run_sql(app, "DELETE FROM task WHERE id = ?1", {thursday});
  // The bookmark is at the 10th by now, so the 7th is not made again. The wider window that
  // follows goes on from the 11th, though it includes the deleted day.
  EXPECT_FALSE(view_window(app, "2024-03-04", "2024-03-10"));
  EXPECT_TRUE(view_window(app, "2024-03-04", "2024-03-17"));  // next week's are made, not Thursday's
  EXPECT_EQ(days_of(occurrences_of(app, rule)), (std::vector<std::string>{"2024-03-05", "2024-03-11", "2024-03-14"}));

  // Today's occurrence deleted: the next task list does not bring it back.
  set_today(app, "2024-03-07");
  auto list = app.call("tasks_list");
  ASSERT_TRUE(list.ok);
  EXPECT_EQ(occurrences_of(app, rule).count("2024-03-07"), 0u);
}

TEST_F(Generation, PastWindowsChangeNothingAndPastDaysGetNoOccurrence) {
  // The window ends a day before today. The bookmark must stay at the 5th: pulled back, it would
  // open passed days again.
  EXPECT_FALSE(view_window(app, "2024-02-26", "2024-03-04"));
  EXPECT_EQ(text_column(app, "SELECT generated_through FROM recurrence WHERE id = ?1", {rule}), "2024-03-05");

  // A daily rule that started weeks ago: the current week gets today through Sunday only.
  run_sql(app,
          "INSERT INTO recurrence (id, freq, interval, start_date, generated_through, title, created_at, updated_at)"
          " VALUES ('old', 'daily', 1, '2024-02-01', '2024-02-01', 'Water plants', 0, 0)");
  // The bookmark lies at 2024-02-01, more than a month back. The days from there up to Monday the
  // 4th get nothing, even though that Monday is inside the window; tasks begin with today, which
  // leaves six of the seven days.
  EXPECT_TRUE(view_window(app, "2024-03-04", "2024-03-10"));
  EXPECT_EQ(days_of(occurrences_of(app, "old")),
            (std::vector<std::string>{"2024-03-05", "2024-03-06", "2024-03-07", "2024-03-08", "2024-03-09",
                                      "2024-03-10"}));
}

TEST_F(Generation, EndDateStopsGeneration) {
  // The end date itself is still a day of the rule: the 14th is made, the 18th is not. The view
  // reports true although its own week stays empty, because the 7th, 11th and 14th were made on
  // the way.
  run_sql(app, "UPDATE recurrence SET end_date = '2024-03-14' WHERE id = ?1", {rule});
  EXPECT_TRUE(view_window(app, "2024-03-25", "2024-03-31"));
  EXPECT_EQ(days_of(occurrences_of(app, rule)),
            (std::vector<std::string>{"2024-03-05", "2024-03-07", "2024-03-11", "2024-03-14"}));
}

TEST(GenerationPruning, NewerOccurrenceOnOrBeforeTodayPrunesUntouchedOlderOnes) {
  TestApp app;
  set_today(app, "2024-03-11");  // Monday
  auto origin = make_task_id(app, "Inbox zero", {{"scheduled_date", "2024-03-11"}});
  set_rule(app, origin, daily());
  auto rule = rule_of(app, origin);
  EXPECT_TRUE(view_window(app, "2024-03-11", "2024-03-17"));
  auto made = occurrences_of(app, rule);
  ASSERT_EQ(made.size(), 7u);

  // Tuesday's is edited, Wednesday's completed, Saturday's worked on in a session.
  app.clock().advance(60'000);
  // The clock has moved a minute, so the edit leaves updated_at later than created_at. Without
  // that step the two would stay equal, as on an untouched task.
  ASSERT_TRUE(app.call("task_update", {{"id", made["2024-03-12"]}, {"patch", {{"notes", "call Bob"}}}}).ok);
  ASSERT_TRUE(app.call("task_complete", {{"id", made["2024-03-13"]}}).ok);
  // The row goes in by SQL and leaves the task's own columns as they were, so the session alone
  // has to save the task of the 16th.
  run_sql(app,
          "INSERT INTO session (id, task_id, mode, started_at, ended_at, last_heartbeat, outcome, created_at,"
          " updated_at) VALUES ('s1', ?1, 'open', 0, 1, 1, 'paused', 0, 0)",
          {made["2024-03-16"]});

  set_today(app, "2024-03-14");  // Thursday
  auto list = app.call("tasks_list");
  ASSERT_TRUE(list.ok) << dump_json(list.value);
  EXPECT_EQ(list.event_names(), kBothEvents);  // nothing made, the task from Monday pruned
  // The 14th is the newest occurrence that is due, so the untouched 11th goes. The 12th was edited
  // and the 13th completed, and the 15th to 17th are still ahead.
  EXPECT_EQ(days_of(occurrences_of(app, rule)),
            (std::vector<std::string>{"2024-03-12", "2024-03-13", "2024-03-14", "2024-03-15", "2024-03-16",
                                      "2024-03-17"}));

  // Saturday: Thursday's and Friday's untouched ones go; the one with a session stays.
  set_today(app, "2024-03-17");
  ASSERT_TRUE(app.call("tasks_list").ok);
  // Today is Sunday the 17th here. The 14th and 15th are pruned, and the 16th is kept by its
  // session.
  EXPECT_EQ(days_of(occurrences_of(app, rule)),
            (std::vector<std::string>{"2024-03-12", "2024-03-13", "2024-03-16", "2024-03-17"}));
  // Nothing newer than the 17th: a second list prunes nothing and says so.
  auto again = app.call("tasks_list");
  EXPECT_TRUE(again.events.empty());
}

TEST(GenerationTasksList, TodaysOccurrenceIsInTheAnswerAndAnnounced) {
  TestApp app;
  set_today(app, "2024-03-05");
  auto origin = make_task_id(app, "Stretch", {{"scheduled_date", "2024-03-05"}});
  set_rule(app, origin, daily());
  auto rule = rule_of(app, origin);

  set_today(app, "2024-03-06");
  auto r = app.call("tasks_list");
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.event_names(), kBothEvents);
  auto made = occurrences_of(app, rule);
  // Yesterday's untouched task was superseded by today's.
  ASSERT_EQ(days_of(made), (std::vector<std::string>{"2024-03-06"}));
  ASSERT_EQ(r.value.size(), 1u);
  EXPECT_EQ(r.value[0]["id"], made["2024-03-06"]);
  EXPECT_EQ(r.value[0]["recurrence_rule"]["freq"], "daily");
  // The rule keeps its start date although the task from that day is gone.
  EXPECT_EQ(r.value[0]["recurrence_rule"]["start_date"], "2024-03-05");

  auto second = app.call("tasks_list");
  ASSERT_TRUE(second.ok);
  EXPECT_TRUE(second.events.empty());
}

TEST(GenerationPruning, TheUntouchedTaskTheRuleWasMadeFromIsPrunedLikeAnyOther) {
  TestApp app;
  set_today(app, "2024-03-05");
  auto origin = make_task_id(app, "Standup", {{"scheduled_date", "2024-03-05"}});
  set_rule(app, origin, daily());
  auto rule = rule_of(app, origin);
  // Two days pass without a call. The 6th leaves no task, being past when the list is asked for,
  // and the 5th gives way to the 7th.
  set_today(app, "2024-03-07");
  ASSERT_TRUE(app.call("tasks_list").ok);
  EXPECT_EQ(days_of(occurrences_of(app, rule)), (std::vector<std::string>{"2024-03-07"}));
}

TEST(GenerationTasksList, AnInvalidStoredRuleFailsTheListAndLeavesNothing) {
  TestApp app;
  set_today(app, "2024-03-05");
  // The second rule is weekly but sets no weekdays, which makes it invalid. It comes after the
  // good one, so the failure strikes when work for a-good has already been done.
  run_sql(app,
          "INSERT INTO recurrence (id, freq, interval, start_date, generated_through, title, created_at, updated_at)"
          " VALUES ('a-good', 'daily', 1, '2024-03-01', '2024-03-01', 'Good', 0, 0),"
          " ('b-bad', 'weekly', 1, '2024-03-01', '2024-03-01', 'Bad', 0, 0)");
  auto r = app.call("tasks_list");
  EXPECT_EQ(r.error_code(), "invalid");
  EXPECT_EQ(r.message(), "invalid repeat rule");
  EXPECT_TRUE(r.events.empty());
  // The good rule came first; its occurrence and bookmark were rolled back with the call.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task"), 0);
  EXPECT_EQ(text_column(app, "SELECT generated_through FROM recurrence WHERE id = 'a-good'"), "2024-03-01");
}

TEST(GenerateOccurrence, CopiesTemplateOnceWithListAndDayOrders) {
  TestApp app;
  set_today(app, "2024-03-05");
  auto project = make_project_id(app, "Home");
  auto origin = make_task_id(app, "Groceries", {{"scheduled_date", "2024-03-05"},
                                               {"project_id", project},
                                               {"notes", "list on fridge"},
                                               {"planned_minutes", 30}});
  // i-empty has neither an app nor a target to open. It is left out of the rule's template, which
  // is why 2 links are counted below and not 3.
  run_sql(app,
          "INSERT INTO item (id, kind, app_path, target_kind, target, created_at, updated_at) VALUES"
          " ('i-app', 'open', '/usr/bin/shop', NULL, NULL, 0, 0),"
          " ('i-empty', 'open', NULL, NULL, NULL, 0, 0),"
          " ('i-cmd', 'command', NULL, NULL, NULL, 0, 0)");
  run_sql(app,
          "INSERT INTO task_item (id, task_id, item_id, sort_order, enabled, created_at, updated_at) VALUES"
          " ('l1', ?1, 'i-cmd', 2, 0, 0, 0), ('l2', ?1, 'i-empty', 1, 1, 0, 0), ('l3', ?1, 'i-app', 1, 1, 5, 5)",
          {origin});
  ASSERT_TRUE(app.call("task_checklist_save", {{"taskId", origin},
                                               {"items", {{{"text", "milk"}, {"done", true}},
                                                          {{"text", "bread"}, {"done", false}}}}})
                  .ok);
  // The highest list order of the project, a done task counted, and a busy Thursday.
  auto other = make_task_id(app, "Other", {{"project_id", project}, {"scheduled_date", "2024-03-07"}});
  // This task sets both marks for Thursday's occurrence: 9000 + 1024 = 10024 for the list order
  // and 3072 + 1024 = 4096 for the day order.
  run_sql(app, "UPDATE task SET sort_order = 9000, status = 'done', day_order = 3072 WHERE id = ?1", {other});

  // Weekdays are bits that begin with Monday as 1, so Tuesday is 2, Wednesday 4 and Thursday 8.
  set_rule(app, origin, weekly(8));  // Thursdays
  auto rule = rule_of(app, origin);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM recurrence_item WHERE recurrence_id = '" + rule + "'"), 2);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM recurrence_checklist_item WHERE recurrence_id = '" + rule + "'"), 2);

  app.clock().advance(1000);
  EXPECT_TRUE(view_window(app, "2024-03-04", "2024-03-10"));
  auto thursday = occurrences_of(app, rule).at("2024-03-07");
  auto task = app.call("task_checklist", {{"taskId", thursday}});
  ASSERT_TRUE(task.ok);
  ASSERT_EQ(task.value.size(), 2u);
  EXPECT_EQ(task.value[0]["text"], "milk");
  // Milk was ticked in the original task; a new occurrence starts with its checklist open.
  EXPECT_EQ(task.value[0]["done"], false);
  EXPECT_EQ(task.value[1]["text"], "bread");
  {
    auto conn = app.db().lock();
    auto links = conn->query_all<std::string>(
        "SELECT item_id || ':' || enabled FROM task_item WHERE task_id = ?1 ORDER BY sort_order, id", {thursday},
        [](const Row& r) { return r.text(0); });
    ASSERT_TRUE(links.ok());
    EXPECT_EQ(*links, (std::vector<std::string>{"i-app:1", "i-cmd:0"}));
  }
  EXPECT_EQ(task_column_f64(app, thursday, "sort_order"), 10024);
  EXPECT_EQ(task_column_f64(app, thursday, "day_order"), 4096);
  EXPECT_EQ(text_column(app, "SELECT notes || '|' || project_id || '|' || planned_minutes FROM task WHERE id = ?1",
                        {thursday}),
            "list on fridge|" + project + "|30");

  // A second creation for the same day is refused quietly and copies nothing.
  {
    // Calls the function directly, past the bookmark that would keep a view from trying this day.
    // The refusal is a success holding false, not an error, and the lock ends with the block
    // before the counts are read.
    auto conn = app.db().lock();
    auto row = rule_row(*conn, rule);
    ASSERT_TRUE(row.ok() && row->has_value());
    auto again = generate_occurrence(*conn, app.clock(), **row, "2024-03-07");
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(*again);
  }
  // Two checklist lines of the original plus two of Thursday make 4, and three links plus two make
  // 5; a refused creation that had copied first would raise both.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM checklist_item"), 4);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task_item"), 5);
}

TEST(GenerateOccurrence, FirstOccurrenceWithoutProjectTasksGets1024) {
  TestApp app;
  set_today(app, "2024-03-05");
  // The bookmark is a day before the start, so the first day is itself still to be made. With no
  // other task to stand behind, both orders begin at 1024.
  run_sql(app,
          "INSERT INTO recurrence (id, freq, interval, start_date, generated_through, title, created_at, updated_at)"
          " VALUES ('r', 'daily', 1, '2024-03-05', '2024-03-04', 'Fresh', 0, 0)");
  EXPECT_TRUE(view_window(app, "2024-03-05", "2024-03-05"));
  auto id = occurrences_of(app, "r").at("2024-03-05");
  EXPECT_EQ(task_column_f64(app, id, "sort_order"), 1024);
  EXPECT_EQ(task_column_f64(app, id, "day_order"), 1024);
}

}  // namespace
}  // namespace velkin::testing

namespace velkin::testing {
namespace {

// The same through the week board, as the page does it.
TEST_F(Generation, TheWeekBoardThreeWeeksAheadThenEachWeekBetween) {
  auto far = app.call("board_week", {{"startDate", "2024-03-25"}});
  ASSERT_TRUE(far.ok) << dump_json(far.value);
  EXPECT_EQ(far.event_names(), kBothEvents);
  EXPECT_EQ(far.value[0]["tasks"].size(), 1u);  // Monday the 25th
  EXPECT_EQ(far.value[3]["tasks"].size(), 1u);  // Thursday the 28th
  // Monday the 4th lies before today and gets none; today's task is the Tuesday one.
  const std::vector<std::pair<const char*, std::vector<size_t>>> weeks = {
      {"2024-03-04", {0, 1, 0, 1, 0, 0, 0}}, {"2024-03-11", {1, 0, 0, 1, 0, 0, 0}}, {"2024-03-18", {1, 0, 0, 1, 0, 0, 0}}};
  for (const auto& [monday, counts] : weeks) {
    auto week = app.call("board_week", {{"startDate", monday}});
    ASSERT_TRUE(week.ok);
    EXPECT_TRUE(week.events.empty()) << monday;  // nothing left to make
    std::vector<size_t> got;
    for (const auto& day : week.value) got.push_back(day["tasks"].size());
    EXPECT_EQ(got, counts) << monday;
  }
  // A start that is not a Monday is refused and keeps nothing it generated.
  auto bad = app.call("board_week", {{"startDate", "2024-04-02"}});
  EXPECT_EQ(bad.message(), "week must start on Monday");
  EXPECT_TRUE(bad.events.empty());
  // Monday the 1st and Thursday the 4th of April are days of the rule, so occurrences kept from
  // the refused call would be counted here.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE occurrence_date >= '2024-04-01'"), 0);
}

}  // namespace
}  // namespace velkin::testing
