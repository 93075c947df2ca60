/*
 * Reads a task's links with their position and flag, leaving out those whose item does not count,
 * and inserts single link rows.
 */
#include "items/task_item_links.h"

namespace velkin {

Result<std::vector<TaskItemLink>> task_item_links(Connection& conn, const std::string& task_id) {
  // The lambda reads columns by position, so the SELECT list must keep the order item_id,
  // sort_order, enabled. created_at and id break ties between equal sort_order values.
  return conn.query_all<TaskItemLink>(
      "SELECT l.item_id, l.sort_order, l.enabled FROM task_item l JOIN item i ON i.id = l.item_id"
      " WHERE l.task_id = ?1 AND NOT (i.kind = 'open' AND i.app_path IS NULL AND i.target IS NULL)"
      " ORDER BY l.sort_order, l.created_at, l.id",
      {task_id}, [](const Row& r) { return TaskItemLink{r.text(0), r.f64(1), r.boolean(2)}; });
}

Status insert_task_item(Connection& conn, const std::string& id, const std::string& task_id,
                        const std::string& item_id, double sort_order, bool enabled, int64_t now) {
  VK_TRY(conn.execute(
      "INSERT INTO task_item (id, task_id, item_id, sort_order, enabled, created_at, updated_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
      {id, task_id, item_id, sort_order, enabled, now}));
  return {};
}

}  // namespace velkin
