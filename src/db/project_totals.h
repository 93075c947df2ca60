#pragma once

// Every project's totals of all time, kept in the file by triggers of its own, so that the
// weekly statistics and the project list need not read every task, session and segment of
// the years behind them, also on the first read after the file opens.
//
// The table q_project_totals holds, by project key (the project id, or an empty blob,
// never equal to a text, for the tasks without one):
// - closed_ms: the sum over the segments of every ended session, as TASK_STATS_SELECT
//   ends them once now is past the session's end, under the project of the session's task;
// - open_tasks: the number of tasks with status 'todo'.
// Its triggers follow every write to task, session and session_segment of any connection,
// in whatever order and whatever makes it (a command, a session's recovery, a cascade of a
// delete, another program). What depends on now (open sessions, and ends later than now)
// is added at each read. It is no data of the person's: the export leaves it out.

#include <functional>
#include <string_view>

#include "db/connection.h"
#include "lib/result.h"

namespace velkin {

inline constexpr std::string_view kProjectTotalsTable = "q_project_totals";

// What a segment `g` of an ended session `s` adds to closed_ms (SQL).
std::string closed_segment_ms(std::string_view g, std::string_view s);

// Creates the table and its triggers and fills it from the rows, in one transaction, when
// the file lacks them or holds another form of them; otherwise does nothing. Inside a
// transaction it becomes part of it.
Status ensure_project_totals(Connection& conn);

// Drops the table and its triggers, as before deleting whole tables (which triggers would
// make SQLite do row by row); ensure_project_totals makes them again. Until then every
// reader counts from the rows.
Status drop_project_totals(Connection& conn);

// True when the file holds the table and exactly the triggers of this build, so its sums
// are those of the rows.
Result<bool> project_totals_kept(Connection& conn);

// Runs `write` with the triggers held back (they would work for each row it touches), then
// `settle`, which must bring the table to what the triggers would have made of the write.
// When the totals are not kept, only `write` runs. Outside a transaction it runs in one of
// its own; inside one it becomes part of it.
Status write_without_total_triggers(Connection& conn, const std::function<Status()>& write,
                                    const std::function<Status()>& settle);

}  // namespace velkin
