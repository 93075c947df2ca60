#pragma once

// Every project's time of all time, from the totals the file keeps (db/project_totals.h),
// so the weekly statistics need not read every session and segment of the years behind
// them. What depends on now (open sessions, and ends later than now) is added at each read.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "db/connection.h"
#include "lib/result.h"

namespace velkin {

// Each project's time of all time at `now`, counted from every session and segment.
Result<std::map<std::optional<std::string>, int64_t>> count_project_time(Connection& conn, int64_t now);

// Each project's time of all time at `now` (none: the tasks without a project), for the
// projects that have any; none at all when the file does not keep the totals (then the
// caller counts them itself).
Result<std::optional<std::map<std::optional<std::string>, int64_t>>> kept_project_time(Connection& conn,
                                                                                        int64_t now);

// Runs `write`, which must do no more to the tables the totals follow than take every task
// of `project_id` out of it (as the project's deletion does), without the triggers' work
// for each of them: the project's totals move to the tasks without a project in one step.
// Outside a transaction it runs in one of its own; inside one it becomes part of it.
Status take_tasks_out_of_project(Connection& conn, const std::string& project_id, const std::function<Status()>& write);

}  // namespace velkin
