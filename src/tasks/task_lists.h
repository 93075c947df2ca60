#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board_task.h"
#include "db/connection.h"
#include "lib/clock.h"
#include "tasks/task_store.h"

namespace velkin {

// The completed list covers this much time before its upper bound.
inline constexpr int64_t kCompletedWindowMs = 2'592'000'000;

// The open-task list entry of one task: its blocks on its own day, checklist counts, rule.
Result<BoardTask> next_task_list_entry(Connection& conn, const Task& task);
struct OpenTaskList {
  std::vector<BoardTask> entries;
  bool recurrences_changed = false;  // today's occurrences were created or old ones pruned
};

// Today's due occurrences, then every open task in list order as an open-list entry, in one
// transaction.
Result<OpenTaskList> open_task_list(Connection& conn, const Clock& clock);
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

Json serialize_board_tasks(const std::vector<BoardTask>& tasks);

}  // namespace velkin
