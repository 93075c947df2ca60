#pragma once

#include <optional>
#include <string>

#include "db/connection.h"
#include "lib/result.h"

namespace velkin {

// What the session status shows of its task.
struct TaskBrief {
  std::string title;
  std::optional<std::string> next_step;
};

Result<std::optional<TaskBrief>> get_task_brief(Connection& conn, const std::string& task_id);

}  // namespace velkin
