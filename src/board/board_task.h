#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/clock.h"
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

// The task with its blocks on its own day, its checklist counts and its rule.
Result<BoardTask> load_board_task(Connection& conn, const Task& task);

struct OpenTaskList {
  std::string json;  // the JSON array of the entries, each as serialize_board_task writes it
  bool recurrences_changed = false;  // today's occurrences were created or old ones pruned
};

// Today's due occurrences, then every open task in list order as an open-list entry, in one
// transaction.
Result<OpenTaskList> open_task_list(Connection& conn, const Clock& clock);

// The task's 17 keys, then blocked_minutes, checklist_done, checklist_total, recurrence_rule.
Json serialize_board_task(const BoardTask& b);

}  // namespace velkin
