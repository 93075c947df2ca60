#pragma once

// Every project's number of open tasks, kept up to date by the connection itself, so that the
// project list costs one row per project however many tasks there are.
//
// The connection keeps them in a temporary table and triggers of its own (nothing is stored
// in the file, nothing is exported): made from the open tasks at the first read, then
// followed through every write of this connection to task, whatever makes it (a command, a
// cascade of a project's deletion). A write by another connection changes the file's
// data_version, and the counts are made again.

#include <functional>
#include <string>

#include "db/connection.h"
#include "lib/result.h"

namespace velkin {

// Makes the counts when the connection has none, or none for the file as it is now. Outside
// a transaction it runs in one of its own; inside one it becomes part of it (rolled back
// with it, they are simply made again later).
Status keep_open_task_counts(Connection& conn);

// The expression of project `p`'s open-task count in a statement over project p, once
// keep_open_task_counts has run in the same transaction or before it on this connection.
inline constexpr const char* kKeptOpenTaskCount =
    "COALESCE((SELECT c.n FROM temp.project_open_count c WHERE c.project_id = p.id), 0)";

// Runs `write`, which must do no more to task than take every task of `project_id` out of it
// (as the project's deletion does), without the triggers' work for each of them: when the
// counts are kept and current, the project's count goes in one step; otherwise they are
// dropped, to be made at the next read. Outside a transaction it runs in one of its own;
// inside one it becomes part of it.
Status take_open_tasks_out_of_project(Connection& conn, const std::string& project_id,
                                      const std::function<Status()>& write);

// Drops the counts and their triggers, as before a bulk deletion that would make the
// triggers work for each row; the next keep_open_task_counts makes them again.
Status forget_open_task_counts(Connection& conn);

}  // namespace velkin
