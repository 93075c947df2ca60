/*
 * Drives recurrence_set, recurrence_get and recurrence_update_template through a TestApp and
 * checks what they leave in the task and recurrence tables. The usual path is to fix today, make a
 * task with a day, give it a rule, let view_window generate occurrences, then change or end the
 * rule and compare ids and days before and after. Ids matter as much as days: the same day under a
 * new id means the task was deleted and made again. The clock decides which occurrences lie in the
 * future, so the order of set_today, edits and commands is part of a scenario.
 */
#include <gtest/gtest.h>

#include "recurrence/recurrence_helpers.h"

namespace velkin::testing {
namespace {

// Today is Tuesday 2024-03-05 throughout.
class RepeatRules : public ::testing::Test {
 protected:
  // GoogleTest constructs a new fixture object for each test, so each one gets its own TestApp.
  TestApp app;
  void SetUp() override { set_today(app, "2024-03-05"); }

  std::string task_on(const std::string& day, const std::string& title = "Review") {
    return make_task_id(app, title, {{"scheduled_date", day}});
  }
  // Hands back the result instead of asserting success as set_rule does, so refusals can be
  // examined too. A null rule clears the repeat.
  CallResult set(const std::string& task_id, Json rule) {
    return app.call("recurrence_set", {{"taskId", task_id}, {"rule", std::move(rule)}});
  }
  // Looks the row up by id, so a task that was deleted and made again for the same day counts as
  // gone.
  bool exists(const std::string& task_id) {
    return count(app, "SELECT COUNT(*) FROM task WHERE id = '" + task_id + "'") == 1;
  }
  // Edits the task a minute later, so that it no longer counts as untouched.
  void touch(const std::string& task_id) {
    app.clock().advance(60'000);
    // ASSERT_TRUE returns from touch alone: a failed update is recorded as a failure, but the
    // calling test goes on.
    ASSERT_TRUE(app.call("task_update", {{"id", task_id}, {"patch", {{"notes", "mine"}}}}).ok);
  }
};

// A task without a rule ignores the start date it is sent: 2025-01-01 goes in and the task's own
// day, 2025-03-12, comes back.
TEST_F(RepeatRules, NewRuleStartsOnTheTasksDayAndLinksIt) {
  set_today(app, "2025-03-10");
  auto wed = task_on("2025-03-12");
  auto created_at = task_column_f64(app, wed, "updated_at");
  // Without these five seconds, a write to updated_at during linking could store the time it
  // already had, and the comparison further down would not notice.
  app.clock().advance(5000);
  auto r = set(wed, {{"freq", "weekly"}, {"interval", 1}, {"weekdays", 1}, {"start_date", "2025-01-01"}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(dump_json(r.value),
            R"({"freq":"weekly","interval":1,"weekdays":1,"month_day":null,"start_date":"2025-03-12","end_date":null})");
  EXPECT_EQ(r.event_names(), kChanged);
  auto rule = rule_of(app, wed);
  // Setting the rule marks generation as done up to the linked task's day and no further; later
  // days come when a window is viewed.
  EXPECT_EQ(text_column(app, "SELECT generated_through FROM recurrence WHERE id = ?1", {rule}), "2025-03-12");
  // Linked as the start day's occurrence although Wednesday is not among the weekdays; not touched.
  EXPECT_EQ(text_column(app, "SELECT occurrence_date FROM task WHERE id = ?1", {wed}), "2025-03-12");
  EXPECT_EQ(task_column_f64(app, wed, "updated_at"), created_at);

  auto got = app.call("recurrence_get", {{"taskId", wed}});
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.value, r.value);
  EXPECT_TRUE(got.events.empty());
}

// By date and edit state this task looks just like an occurrence that ending a rule deletes. It
// stays because it is the task the call names.
TEST_F(RepeatRules, SettingAndClearingARuleOnAFutureTaskKeepsTheTask) {
  // Next Tuesday's task, untouched since it was made: repeat turned on, then off again.
  auto next_week = task_on("2024-03-12", "Piano lesson");
  // Monday is bit 1 and each later weekday doubles it, so 2 is Tuesday, the weekday of 2024-03-12.
  ASSERT_TRUE(set(next_week, weekly(2)).ok);
  auto rule = rule_of(app, next_week);
  ASSERT_TRUE(set(next_week, nullptr).ok);
  ASSERT_TRUE(exists(next_week));
  EXPECT_EQ(rule_of(app, next_week), "<none>");
  // Clearing removes the link to the rule but leaves the occurrence date on the task.
  EXPECT_EQ(text_column(app, "SELECT occurrence_date FROM task WHERE id = ?1", {next_week}), "2024-03-12");
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM recurrence"), 0);

  // The same after later weeks were generated and the rule was changed: only the task the
  // call was made for stays, the occurrences made from the rule go.
  ASSERT_TRUE(set(next_week, weekly(2)).ok);
  rule = rule_of(app, next_week);
  EXPECT_TRUE(view_window(app, "2024-03-18", "2024-03-24"));
  ASSERT_EQ(days_of(occurrences_of(app, rule)), (std::vector<std::string>{"2024-03-12", "2024-03-19"}));
  // Mask 4 moves the rule from Tuesday to Wednesday. The 19th is untouched and in the future, so
  // it goes; the 12th stays as the caller's task although the new mask does not include its
  // weekday.
  ASSERT_TRUE(set(next_week, {{"freq", "weekly"}, {"interval", 1}, {"weekdays", 4}, {"start_date", "2024-03-12"}}).ok);
  ASSERT_TRUE(exists(next_week));
  EXPECT_EQ(occurrences_of(app, rule).at("2024-03-12"), next_week);
  // The 13th lies before the viewed week. Changing the rule refills the days generated so far, up
  // to the 24th, without another view_window.
  EXPECT_EQ(days_of(occurrences_of(app, rule)), (std::vector<std::string>{"2024-03-12", "2024-03-13", "2024-03-20"}));
  ASSERT_TRUE(set(next_week, nullptr).ok);
  ASSERT_TRUE(exists(next_week));
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task"), 1);
}

// An occurrence is deleted only if it is after today, unedited, not done and not the task the call
// names. With today on the 6th and the call made for the 7th, the 10th alone meets all four
// conditions.
TEST_F(RepeatRules, EndingARuleDeletesOnlyUntouchedFutureOccurrences) {
  set_today(app, "2024-03-04");
  auto origin = task_on("2024-03-04");
  ASSERT_TRUE(set(origin, daily()).ok);
  auto rule = rule_of(app, origin);
  EXPECT_TRUE(view_window(app, "2024-03-04", "2024-03-10"));
  // Keep the ids now: once the rule is ended the tasks are unlinked and occurrences_of no longer
  // finds them.
  auto made = occurrences_of(app, rule);
  touch(made["2024-03-08"]);
  ASSERT_TRUE(app.call("task_complete", {{"id", made["2024-03-09"]}}).ok);

  // Moved only after the edits above, so that the 4th and 5th become past days and the 6th becomes
  // today.
  set_today(app, "2024-03-06");
  auto r = app.call("recurrence_set", {{"taskId", made["2024-03-07"]}});  // no rule key: the same as null
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value, nullptr);
  EXPECT_EQ(r.event_names(), kChanged);
  // Past (the 4th, 5th), today's, the caller, the edited and the done task remain, unlinked.
  EXPECT_TRUE(exists(origin));
  for (const char* day : {"2024-03-05", "2024-03-06", "2024-03-07", "2024-03-08", "2024-03-09"}) {
    EXPECT_TRUE(exists(made[day])) << day;
  }
  EXPECT_FALSE(exists(made["2024-03-10"]));
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE recurrence_id IS NOT NULL"), 0);
  EXPECT_EQ(text_column(app, "SELECT occurrence_date FROM task WHERE id = ?1", {made["2024-03-08"]}), "2024-03-08");
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM recurrence"), 0);
}

TEST_F(RepeatRules, ChangingMondaysToMondaysAndWednesdays) {
  set_today(app, "2024-03-04");  // Monday
  auto origin = task_on("2024-03-04", "Plan week");
  ASSERT_TRUE(set(origin, weekly(1)).ok);
  auto rule = rule_of(app, origin);
  // The window starts on the 18th, yet the 11th is made as well: generation carries on from the
  // day it had reached, the 4th, and leaves no gap.
  EXPECT_TRUE(view_window(app, "2024-03-18", "2024-03-24"));
  auto before = occurrences_of(app, rule);
  ASSERT_EQ(days_of(before), (std::vector<std::string>{"2024-03-04", "2024-03-11", "2024-03-18"}));

  set_today(app, "2024-03-05");
  touch(before["2024-03-11"]);
  run_sql(app, "DELETE FROM task WHERE id = ?1", {before["2024-03-18"]});  // the user deleted it

  // Mask 1 | 4 is 5, Monday and Wednesday. The 18th was already a Monday of the old rule and its
  // task was deleted, so it must not come back; the Wednesdays 6th, 13th and 20th are new to the
  // rule and are filled in.
  auto r = set(origin, {{"freq", "weekly"}, {"interval", 1}, {"weekdays", 1 | 4}, {"start_date", "2024-03-04"}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value["weekdays"], 5);
  auto after = occurrences_of(app, rule);
  EXPECT_EQ(days_of(after), (std::vector<std::string>{"2024-03-04", "2024-03-06", "2024-03-11", "2024-03-13",
                                                      "2024-03-20"}));
  EXPECT_EQ(after["2024-03-11"], before["2024-03-11"]);  // touched: kept
  EXPECT_EQ(after["2024-03-04"], origin);
  // Still the end of the week viewed earlier: changing the rule does not move the mark back to the
  // start.
  EXPECT_EQ(text_column(app, "SELECT generated_through FROM recurrence WHERE id = ?1", {rule}), "2024-03-24");
}

// Counterpart of the deleted 18th in the test above: here the old Monday is removed by the rule
// change itself, so the day has to be filled again.
TEST_F(RepeatRules, UntouchedFutureMondayIsRenewedWhenTheRuleStillOccurs) {
  set_today(app, "2024-03-04");
  auto origin = task_on("2024-03-04");
  ASSERT_TRUE(set(origin, weekly(1)).ok);
  auto rule = rule_of(app, origin);
  EXPECT_TRUE(view_window(app, "2024-03-11", "2024-03-17"));
  auto old_monday = occurrences_of(app, rule).at("2024-03-11");
  // Only the end date is new, and 2024-03-11 fits both the old and the new rule. The occurrence is
  // still replaced, which the changed id shows.
  ASSERT_TRUE(set(origin, {{"freq", "weekly"}, {"interval", 1}, {"weekdays", 1}, {"start_date", "2024-03-04"},
                           {"end_date", "2024-12-31"}})
                  .ok);
  auto new_monday = occurrences_of(app, rule).at("2024-03-11");
  EXPECT_NE(new_monday, old_monday);
  EXPECT_FALSE(exists(old_monday));
}

TEST_F(RepeatRules, TemplateUpdateRenewsUntouchedFutureOccurrences) {
  set_today(app, "2024-03-04");
  auto origin = task_on("2024-03-04", "Old title");
  ASSERT_TRUE(set(origin, daily()).ok);
  auto rule = rule_of(app, origin);
  EXPECT_TRUE(view_window(app, "2024-03-04", "2024-03-08"));
  auto before = occurrences_of(app, rule);

  set_today(app, "2024-03-05");
  auto editor = before["2024-03-06"];
  app.clock().advance(60'000);
  ASSERT_TRUE(app.call("task_update", {{"id", editor}, {"patch", {{"title", "New title"}, {"planned_minutes", 45}}}}).ok);
  // The item is saved as done on purpose: the copies below must carry its text but start out not
  // done.
  ASSERT_TRUE(app.call("task_checklist_save", {{"taskId", editor}, {"items", {{{"text", "step"}, {"done", true}}}}}).ok);
  auto r = app.call("recurrence_update_template", {{"taskId", editor}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value, nullptr);
  EXPECT_EQ(r.event_names(), kChanged);

  auto after = occurrences_of(app, rule);
  // Same days under partly new ids: the 7th and 8th are replaced in place, and no day is lost or
  // added.
  EXPECT_EQ(days_of(after), days_of(before));
  EXPECT_EQ(after["2024-03-05"], before["2024-03-05"]);  // today's keeps the old contents
  EXPECT_EQ(text_column(app, "SELECT title FROM task WHERE id = ?1", {after["2024-03-05"]}), "Old title");
  EXPECT_EQ(after["2024-03-06"], editor);
  for (const char* day : {"2024-03-07", "2024-03-08"}) {
    EXPECT_NE(after[day], before[day]) << day;
    EXPECT_EQ(text_column(app, "SELECT title || '/' || planned_minutes FROM task WHERE id = ?1", {after[day]}),
              "New title/45");
    auto list = app.call("task_checklist", {{"taskId", after[day]}});
    ASSERT_EQ(list.value.size(), 1u);
    EXPECT_EQ(list.value[0]["text"], "step");
    EXPECT_EQ(list.value[0]["done"], false);
  }
}

TEST_F(RepeatRules, TemplateUpdateFromAnUntouchedFutureTaskKeepsThatTask) {
  // Its next step is not part of any template; replacing the task by a copy would lose it.
  auto task = make_task_id(app, "Piano lesson", {{"scheduled_date", "2024-03-12"}, {"next_step", "bring the score"}});
  // The task is a week ahead and unedited, so only being the caller keeps it from being replaced.
  ASSERT_TRUE(set(task, weekly(2)).ok);
  ASSERT_TRUE(app.call("recurrence_update_template", {{"taskId", task}}).ok);
  ASSERT_TRUE(exists(task));
  EXPECT_EQ(text_column(app, "SELECT next_step FROM task WHERE id = ?1", {task}), "bring the score");
}

TEST_F(RepeatRules, TemplateLeavesOutOpenItemsWithoutPathOrTarget) {
  auto task = task_on("2024-03-05");
  run_sql(app,
          "INSERT INTO item (id, kind, app_path, target_kind, target, created_at, updated_at) VALUES"
          " ('empty', 'open', NULL, NULL, NULL, 0, 0), ('site', 'open', NULL, 'url', 'https://example.org', 0, 0)");
  run_sql(app,
          "INSERT INTO task_item (id, task_id, item_id, sort_order, enabled, created_at, updated_at) VALUES"
          " ('l1', ?1, 'empty', 1, 1, 0, 0), ('l2', ?1, 'site', 2, 1, 0, 0)",
          {task});
  ASSERT_TRUE(set(task, daily()).ok);
  // With both items kept, group_concat would return two ids joined by a comma, so the single id
  // also proves that the empty item was left out.
  EXPECT_EQ(text_column(app, "SELECT group_concat(item_id) FROM recurrence_item"), "site");
}

TEST_F(RepeatRules, RefusalsAndTheirOrder) {
  auto loose = make_task_id(app, "No day");
  auto on_day = task_on("2024-03-05");

  // Frequency, interval and start date are all unusable here, yet the answer is about the missing
  // day: that check comes before the rule is validated.
  auto no_day = set(loose, {{"freq", "hourly"}, {"interval", 0}, {"start_date", "x"}});
  EXPECT_EQ(no_day.message(), "a repeating task needs a Day");
  EXPECT_TRUE(no_day.events.empty());
  auto unknown = set("nope", daily());
  EXPECT_EQ(unknown.error_code(), "not_found");
  EXPECT_EQ(app.call("recurrence_get", {{"taskId", "nope"}}).error_code(), "not_found");

  auto invalid = set(on_day, weekly(0));
  EXPECT_EQ(invalid.message(), "invalid repeat rule");
  // The end lies after the start date sent but one day before the task's day, 2024-03-05, which
  // replaces that start. Validating before the replacement would accept the rule.
  auto backwards = set(on_day, {{"freq", "daily"}, {"interval", 1}, {"start_date", "2024-01-01"},
                                {"end_date", "2024-03-04"}});
  EXPECT_EQ(backwards.message(), "repeat end must be on or after its start");  // checked against the task's day
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM recurrence"), 0);
  EXPECT_EQ(rule_of(app, on_day), "<none>");

  // Ill-typed rules are refused before the command runs.
  auto refused = set(on_day, {{"freq", "daily"}, {"interval", 1}, {"month_day", -1}, {"start_date", "2024-03-05"}});
  ASSERT_TRUE(refused.refused());
  EXPECT_EQ(refused.value, "invalid args `rule` for command `recurrence_set`: invalid value: integer `-1`, expected u32");
  // Sent as raw text because the point is a key that appears twice in the JSON itself.
  auto repeated = app.call_raw("recurrence_set",
                               R"({"taskId":")" + on_day +
                                   R"(","rule":{"freq":"daily","interval":1,"interval":2,"start_date":"2024-03-05"}})");
  EXPECT_TRUE(repeated.refused());

  auto no_rule = app.call("recurrence_update_template", {{"taskId", on_day}});
  EXPECT_EQ(no_rule.message(), "task does not repeat");

  // Without a rule, clearing changes nothing and still announces.
  auto cleared = set(on_day, nullptr);
  ASSERT_TRUE(cleared.ok);
  EXPECT_EQ(cleared.event_names(), kChanged);
  auto got = app.call("recurrence_get", {{"taskId", on_day}});
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.value, nullptr);
}

TEST_F(RepeatRules, ArrayFormAndExistingRuleKeepsTheSentStart) {
  auto task = task_on("2024-03-05");
  // The array form is positional: frequency, interval, weekdays, month day, start, end. As this is
  // a new rule, the start of 2000-01-01 gives way to the task's day.
  auto r = app.call("recurrence_set",
                    {{"taskId", task}, {"rule", Json::array({"monthly", 1, nullptr, 31, "2000-01-01", nullptr})}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value["start_date"], "2024-03-05");
  // Now the task has a rule, so the start date sent is kept, even though it is before the task's
  // day.
  auto changed = set(task, {{"freq", "monthly"}, {"interval", 2}, {"month_day", 31}, {"start_date", "2024-01-31"}});
  ASSERT_TRUE(changed.ok) << dump_json(changed.value);
  EXPECT_EQ(changed.value["start_date"], "2024-01-31");
  EXPECT_EQ(app.call("recurrence_get", {{"taskId", task}}).value, changed.value);
}

TEST_F(RepeatRules, DanglingRuleLinkReadsAsNoRuleAndFailsAChange) {
  auto task = task_on("2024-03-05");
  // With enforcement on, SQLite would reject a link to a recurrence row that does not exist. It is
  // switched back on before the commands run.
  run_sql(app, "PRAGMA foreign_keys = OFF");
  run_sql(app, "UPDATE task SET recurrence_id = 'gone', occurrence_date = '2024-03-05' WHERE id = ?1", {task});
  run_sql(app, "PRAGMA foreign_keys = ON");
  auto got = app.call("recurrence_get", {{"taskId", task}});
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.value, nullptr);
  // A change must fail here rather than quietly create a new rule in place of the lost one.
  auto r = set(task, daily());
  EXPECT_EQ(r.error_code(), "not_found");
  EXPECT_EQ(r.message(), "recurrence not found");
}

}  // namespace
}  // namespace velkin::testing
