#pragma once

// Every project's time of all time, kept up to date by the connection itself, so the weekly
// statistics need not read every session and segment of the years behind them.
//
// The connection keeps, in temporary tables and triggers of its own (nothing is stored in
// the file, nothing is exported), the sum over the segments of every ended session, as
// TASK_STATS_SELECT ends them, by the project of the session's task. Its triggers follow
// every write of this connection to task, session and session_segment, in whatever order
// and whatever makes it (a command, a session's recovery, a cascade of a delete); a write
// by another connection changes the file's data_version, and the sums are made again.
// What depends on now (open sessions, and ends later than now) is added at each read.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "db/connection.h"
#include "lib/result.h"

namespace velkin {

// Each project's time of all time at `now`, counted from every session and segment; with
// `ended_only`, of the ended sessions alone.
Result<std::map<std::optional<std::string>, int64_t>> count_project_time(Connection& conn, int64_t now,
                                                                         bool ended_only);

// Makes the sums when the connection has none, or none for the file as it is now. Outside a
// transaction it runs in one of its own; inside one it becomes part of it (rolled back
// with it, it is simply made again later).
Status keep_project_time(Connection& conn);

// Each project's time of all time at `now` (none: the tasks without a project), for the
// projects that have any; none at all when the sums are not kept or not current (then the
// caller counts them itself).
Result<std::optional<std::map<std::optional<std::string>, int64_t>>> kept_project_time(Connection& conn,
                                                                                        int64_t now);

// Runs `write`, which must do no more to the followed tables than take every task of
// `project_id` out of it (as the project's deletion does), without the triggers' work for
// each of them: when the sums are kept and current, the project's sum moves to the tasks
// without a project in one step; otherwise they are dropped, to be made at the next read.
// Outside a transaction it runs in one of its own; inside one it becomes part of it.
Status take_tasks_out_of_project(Connection& conn, const std::string& project_id, const std::function<Status()>& write);

// Drops the sums and their triggers, as before a bulk deletion that would make the
// triggers work for each row; the next keep_project_time makes them again.
Status forget_project_time(Connection& conn);

}  // namespace velkin
