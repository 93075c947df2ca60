#pragma once

// The weekly statistics: seven local days from a Monday, with the focused time per task
// and project, its activity, and the week's tasks, projects and sessions.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "lib/clock.h"
#include "lib/json.h"
#include "lib/result.h"
#include "stats/history.h"
#include "stats/timeline.h"

namespace velkin {

struct DayTaskStats {
  std::string task_id;
  int64_t active_ms = 0;
  ActivitySummary activity;
};

struct DayProjectStats {
  std::optional<std::string> project_id;
  int64_t active_ms = 0;
  bool operator==(const DayProjectStats&) const = default;
};

struct StatsDay {
  std::string date;
  int64_t total_ms = 0;
  std::vector<DayTaskStats> tasks;
  std::vector<DayProjectStats> projects;
};

struct WeekTaskStats {
  TaskStats task;
  int64_t week_ms = 0;
};

struct WeekProjectStats {
  std::optional<std::string> id;
  std::string name;
  std::string color;
  int64_t week_ms = 0;
  int64_t actual_ms = 0;
  bool operator==(const WeekProjectStats&) const = default;
};

struct WeekSession {
  SessionRow session;
  std::optional<double> on_task_pct;
};

struct StatsWeek {
  std::string start_date;
  std::vector<StatsDay> days;
  std::vector<WeekTaskStats> tasks;
  std::vector<WeekProjectStats> projects;
  std::vector<WeekSession> sessions;
};

// The date n days (0 to 7) after the start and the instant its local day begins: its
// first local midnight, or the first instant of the day when a change of the clocks
// skips midnight. Invalid "Choose a Monday in YYYY-MM-DD format." when there is none.
Result<std::pair<std::string, int64_t>> local_day_start(const CivilDate& start, int n);

// The all-time session time of all tasks of each of the given project ids (none: the tasks
// without a project): TASK_STATS_SELECT's actual_ms summed over every task of every status.
Result<std::map<std::optional<std::string>, int64_t>> actual_ms_by_project(
    Connection& conn, int64_t now, const std::vector<std::optional<std::string>>& project_ids);

// The week that starts on the Monday `start_date` (written exactly as "YYYY-MM-DD").
// The caller holds Db.
Result<StatsWeek> week_stats(Connection& conn, const Clock& clock, const std::string& start_date);

Json stats_week_json(const StatsWeek& w);
// The same text as dump_json of stats_week_json, written directly.
std::string stats_week_json_text(const StatsWeek& w);

}  // namespace velkin
