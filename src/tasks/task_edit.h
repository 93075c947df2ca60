#pragma once

#include <string>

#include "db/connection.h"
#include "lib/clock.h"
#include "tasks/task_input.h"
#include "tasks/task_store.h"

namespace velkin {

// A new open task at the end of its project's list and, with a day, of that day.
// Writes nothing before its checks pass.
Result<Task> create_task(Connection& conn, const Clock& clock, const NewTask& input);

// Applies the patch in one transaction: a refused patch leaves the task, its order and
// its blocks as they were.
Result<Task> update_task(Connection& conn, const Clock& clock, const std::string& id, const TaskPatch& patch);

}  // namespace velkin
