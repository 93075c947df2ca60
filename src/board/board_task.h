#pragma once

#include <cstdint>
#include <optional>

#include "lib/json.h"
#include "recurrence/rule.h"
#include "tasks/task_store.h"

namespace velkin {

// A task as the board and the open-task list show it.
struct BoardTask {
  Task task;
  int64_t blocked_minutes = 0;  // its blocks on one day (the task's own day)
  int64_t checklist_done = 0;
  int64_t checklist_total = 0;
  std::optional<Rule> recurrence_rule;
};

// The task's 17 keys, then blocked_minutes, checklist_done, checklist_total, recurrence_rule.
Json serialize_board_task(const BoardTask& b);

}  // namespace velkin
