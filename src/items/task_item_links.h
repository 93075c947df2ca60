#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/result.h"

namespace velkin {

// One workspace link of a task, as a repeat rule's template keeps it.
struct TaskItemLink {
  std::string item_id;
  double sort_order = 0;
  bool enabled = true;
};

// The task's links to valid items (an 'open' item needs an app path or a target), by the
// link's sort_order, created_at, id.
Result<std::vector<TaskItemLink>> task_item_links(Connection& conn, const std::string& task_id);

// One task_item row, created and updated at `now`.
Status insert_task_item(Connection& conn, const std::string& id, const std::string& task_id,
                        const std::string& item_id, double sort_order, bool enabled, int64_t now);

}  // namespace velkin
