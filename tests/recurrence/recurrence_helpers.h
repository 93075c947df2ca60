#pragma once

// Shared by the repeat-rule suites: put the clock on a day, run generation for a window,
// read a rule's occurrences back.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/clock.h"
#include "recurrence/occurrence.h"
#include "tasks/task_helpers.h"

namespace velkin::testing {

// Noon UTC of the day: the same local day in every zone within eleven hours of UTC.
inline int64_t noon_of(const std::string& day) {
  return days_from_epoch(*parse_ymd(day)) * 86'400'000 + 43'200'000;
}

inline void set_today(TestApp& app, const std::string& day) { app.clock().set(noon_of(day)); }

// What board_week does for the viewed week.
inline bool view_window(TestApp& app, const std::string& first, const std::string& last) {
  auto conn = app.db().lock();
  auto r = materialise_recurrences(*conn, app.clock(), first, last);
  EXPECT_TRUE(r.ok()) << display_app_error(r.error());
  return r.ok() && *r;
}

// occurrence_date -> id of the rule's tasks.
inline std::map<std::string, std::string> occurrences_of(TestApp& app, const std::string& rule_id) {
  auto conn = app.db().lock();
  auto rows = conn->query_all<std::pair<std::string, std::string>>(
      "SELECT occurrence_date, id FROM task WHERE recurrence_id = ?1 ORDER BY occurrence_date", {rule_id},
      [](const Row& r) { return std::make_pair(r.text(0), r.text(1)); });
  EXPECT_TRUE(rows.ok());
  std::map<std::string, std::string> out;
  if (rows.ok()) out.insert(rows->begin(), rows->end());
  return out;
}

inline std::vector<std::string> days_of(const std::map<std::string, std::string>& occurrences) {
  std::vector<std::string> out;
  for (const auto& [day, id] : occurrences) out.push_back(day);
  return out;
}

inline std::string text_column(TestApp& app, const std::string& sql, const SqlParams& params = {}) {
  auto conn = app.db().lock();
  auto v = conn->query_optional<std::optional<std::string>>(sql, params, [](const Row& r) { return r.opt_text(0); });
  EXPECT_TRUE(v.ok()) << sql;
  return v.ok() && v->has_value() && **v ? ***v : "<none>";
}

inline std::string rule_of(TestApp& app, const std::string& task_id) {
  return text_column(app, "SELECT recurrence_id FROM task WHERE id = ?1", {task_id});
}

// Gives the task a rule through recurrence_set; fails the test otherwise.
inline Json set_rule(TestApp& app, const std::string& task_id, Json rule) {
  auto r = app.call("recurrence_set", {{"taskId", task_id}, {"rule", std::move(rule)}});
  EXPECT_TRUE(r.ok) << dump_json(r.value);
  return r.value;
}

inline Json weekly(int64_t weekdays, int64_t interval = 1) {
  return {{"freq", "weekly"}, {"interval", interval}, {"weekdays", weekdays}, {"start_date", "2000-01-01"}};
}

inline Json daily(int64_t interval = 1) {
  return {{"freq", "daily"}, {"interval", interval}, {"start_date", "2000-01-01"}};
}

// Today is Tuesday 2024-03-05; a Monday-and-Thursday rule made from today's task.
class StandupRuleTest : public ::testing::Test {
 protected:
  TestApp app;
  std::string origin;
  std::string rule;

  void SetUp() override {
    set_today(app, "2024-03-05");
    origin = make_task_id(app, "Standup", {{"scheduled_date", "2024-03-05"}});
    set_rule(app, origin, weekly(1 | 8));
    rule = rule_of(app, origin);
    ASSERT_NE(rule, "<none>");
  }
};

}  // namespace velkin::testing
