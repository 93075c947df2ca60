#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/clock.h"
#include "tasks/task_store.h"

namespace velkin {

// The completed list covers this much time before its upper bound.
inline constexpr int64_t kCompletedWindowMs = 2'592'000'000;

// Done and archived tasks completed in [before - window, before), newest first;
// without `before` the window ends just after now.
Result<std::vector<Task>> completed_tasks(Connection& conn, const Clock& clock, std::optional<int64_t> before);
// The same list as tasks_json_text writes it, each row written as it is read.
Result<std::string> completed_tasks_json_text(Connection& conn, const Clock& clock, std::optional<int64_t> before);
// An open task becomes done; a done one stays as it is; an archived one is refused.
Result<Task> complete_task(Connection& conn, const Clock& clock, const std::string& id);
// A done or archived task becomes open again; an open one stays as it is.
Result<Task> uncomplete_task(Connection& conn, const Clock& clock, const std::string& id);
// Marks open tasks of days before today as dismissed for their day; other ids change nothing.
Status dismiss_overdue(Connection& conn, const Clock& clock, const std::vector<std::string>& ids);

}  // namespace velkin
