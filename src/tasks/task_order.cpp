#include "tasks/task_order.h"

#include "lib/sort_order.h"
#include "projects/project.h"

namespace velkin {

Result<std::optional<double>> task_neighbour_order(Connection& conn, const Task& moved,
                                                   const std::optional<std::string>& neighbour_id) {
  if (!neighbour_id) return std::optional<double>();
  if (*neighbour_id == moved.id) return AppError::invalid("a task cannot be its own neighbour");
  VK_ASSIGN(auto n, get_task(conn, *neighbour_id));
  if (!n) return AppError::not_found("task");
  if (n->status != "todo" || n->project_id != moved.project_id) {
    return AppError::invalid("neighbours must be tasks in the list");
  }
  return std::optional<double>(n->sort_order);
}

Status set_task_sort_order(Connection& conn, const std::string& id, double value, int64_t now) {
  VK_TRY(conn.execute("UPDATE task SET sort_order = ?2, updated_at = ?3 WHERE id = ?1", {id, value, now}));
  return {};
}

Result<Task> reorder_task(Connection& conn, const Clock& clock, const std::string& id,
                          const std::optional<std::string>& before_id, const std::optional<std::string>& after_id) {
  VK_ASSIGN(Task t, task_required(conn, id));
  if (t.status != "todo") return AppError::invalid("only tasks in the list can be moved");
  VK_ASSIGN(auto before, task_neighbour_order(conn, t, before_id));
  VK_ASSIGN(auto after, task_neighbour_order(conn, t, after_id));
  const int64_t now = clock.now_ms();

  if (before && after && *after - *before < kMinOrderGap) {
    // No room between them (or reversed): renumber the task's list, then look again.
    VK_ASSIGN(auto open, open_tasks(conn));
    double next = 0;
    for (const auto& o : open) {
      if (o.project_id != t.project_id) continue;
      next += kOrderStep;
      VK_TRY(set_task_sort_order(conn, o.id, next, now));
    }
    VK_ASSIGN(Task b, task_required(conn, *before_id));
    VK_ASSIGN(Task a, task_required(conn, *after_id));
    before = b.sort_order;
    after = a.sort_order;
    if (*before >= *after) return AppError::invalid("before_id must come before after_id");
  }

  double value = t.sort_order;
  if (before && after) value = (*before + *after) / 2;
  else if (before) value = *before + kOrderStep;
  else if (after) value = *after - kOrderStep;
  VK_TRY(set_task_sort_order(conn, id, value, now));
  return task_required(conn, id);
}

Result<Task> reorder_task_in_list(Connection& conn, const Clock& clock, const std::string& id,
                                  const std::optional<std::string>& before_id,
                                  const std::optional<std::string>& after_id) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Task moved, reorder_task(conn, clock, id, before_id, after_id));
  VK_TRY(tx.commit());
  return moved;
}

Result<Task> move_task_to_project(Connection& conn, const Clock& clock, const std::string& id,
                                  const std::optional<std::string>& project_id,
                                  const std::optional<std::string>& before_id,
                                  const std::optional<std::string>& after_id) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Task t, task_required(conn, id));
  if (project_id) {
    VK_ASSIGN(bool project, project_exists(conn, *project_id));
    if (!project) return AppError::not_found("project");
  }
  // Read before the task is written: moving within its own project still puts it last.
  VK_ASSIGN(t.sort_order, task_list_end(conn, project_id));
  t.project_id = project_id;
  t.updated_at = clock.now_ms();
  VK_TRY(update_task_row(conn, t));
  VK_ASSIGN(Task moved, reorder_task(conn, clock, id, before_id, after_id));
  VK_TRY(tx.commit());
  return moved;
}

Result<double> next_day_order(Connection& conn, const std::optional<std::string>& day) {
  if (!day) return 0.0;
  VK_ASSIGN(auto v, conn.query_optional<double>("SELECT COALESCE(MAX(day_order),0)+1024 FROM task WHERE scheduled_date=?1",
                                                {*day}, [](const Row& r) { return r.f64(0); }));
  return v.value_or(1024.0);
}

Result<std::vector<std::string>> day_task_ids(Connection& conn, const std::string& day) {
  return conn.query_all<std::string>("SELECT id FROM task WHERE scheduled_date = ?1 ORDER BY status != 'todo', day_order, id",
                                     {day}, [](const Row& r) { return r.text(0); });
}

}  // namespace velkin
