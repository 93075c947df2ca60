#pragma once

// Helpers of the board suites: moves through the commands, and a whole-table snapshot
// that tells whether a refused call changed anything.

#include <string>
#include <vector>

#include "tasks/task_helpers.h"

namespace velkin::testing {

// 2024-03-04 is a Monday; the test clock stands on Tuesday 2024-03-05.
inline constexpr const char* kMon = "2024-03-04";
inline constexpr const char* kTue = "2024-03-05";
inline constexpr const char* kWed = "2024-03-06";

inline CallResult schedule(TestApp& app, const std::string& id, Json date, Json before = nullptr,
                           Json after = nullptr) {
  Json args = {{"id", id}, {"date", std::move(date)}};
  if (!before.is_null()) args["beforeId"] = std::move(before);
  if (!after.is_null()) args["afterId"] = std::move(after);
  return app.call("task_schedule", args);
}

inline std::vector<std::string> ids_of(const Json& list) {
  std::vector<std::string> out;
  for (const auto& t : list) out.push_back(t.value("id", ""));
  return out;
}

// Every row of task and time_block, quoted, in id order.
inline std::string board_snapshot(TestApp& app) {
  auto conn = app.db().lock();
  std::string out;
  for (const char* sql :
       {"SELECT group_concat(r, '|') FROM (SELECT quote(id)||quote(title)||quote(scheduled_date)||quote(day_order)"
        "||quote(review_left_date)||quote(status)||quote(updated_at) AS r FROM task ORDER BY id)",
        "SELECT group_concat(r, '|') FROM (SELECT quote(id)||quote(task_id)||quote(date)||quote(start_minute)"
        "||quote(end_minute)||quote(created_at)||quote(updated_at) AS r FROM time_block ORDER BY id)"}) {
    auto v = conn->query_optional<std::string>(sql, {}, [](const Row& r) { return r.opt_text(0).value_or(""); });
    EXPECT_TRUE(v.ok());
    out += (v.ok() && *v ? **v : std::string("?")) + "\n";
  }
  return out;
}

inline void add_block_at(TestApp& app, const std::string& id, const std::string& task_id, const std::string& date,
                         int start, int end, int64_t created, int64_t updated) {
  run_sql(app,
          "INSERT INTO time_block (id, task_id, date, start_minute, end_minute, created_at, updated_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          {id, task_id, date, start, end, created, updated});
}

}  // namespace velkin::testing
