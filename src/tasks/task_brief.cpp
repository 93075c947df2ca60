#include "tasks/task_brief.h"

namespace velkin {

Result<std::optional<TaskBrief>> get_task_brief(Connection& conn, const std::string& task_id) {
  return conn.query_optional<TaskBrief>("SELECT title, next_step FROM task WHERE id = ?1", {task_id}, [](const Row& r) {
    return TaskBrief{r.text(0), r.opt_text(1)};
  });
}

}  // namespace velkin
