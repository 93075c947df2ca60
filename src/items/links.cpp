/*
 * Writes the rows that tie items to a task or a project, in two parallel tables, task_item and
 * project_item. OwnerKind picks the SQL text while the parameters stay the same for both, so a
 * change to one table's statement needs the same change in the other. No function here opens a
 * transaction: the caller groups the calls, as save_workspace does.
 */
#include "items/links.h"

namespace velkin {

Status insert_task_item(Connection& conn, const std::string& id, const std::string& task_id,
                        const std::string& item_id, double sort_order, bool enabled, int64_t now) {
  // ?6 fills both created_at and updated_at, so a new row starts with equal timestamps.
  VK_TRY(conn.execute(
      "INSERT INTO task_item (id, task_id, item_id, sort_order, enabled, created_at, updated_at)\n"
      "    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
      {id, task_id, item_id, sort_order, enabled, now}));
  return {};
}

Status insert_project_item(Connection& conn, const std::string& id, const std::string& project_id,
                           const std::string& item_id, double sort_order, bool enabled, int64_t now) {
  VK_TRY(conn.execute(
      "INSERT INTO project_item (id, project_id, item_id, sort_order, enabled, created_at, updated_at)\n"
      "    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
      {id, project_id, item_id, sort_order, enabled, now}));
  return {};
}

Status insert_link(Connection& conn, OwnerKind kind, const std::string& id, const std::string& owner_id,
                   const std::string& item_id, double sort_order, bool enabled, int64_t now) {
  return kind == OwnerKind::Task ? insert_task_item(conn, id, owner_id, item_id, sort_order, enabled, now)
                                 : insert_project_item(conn, id, owner_id, item_id, sort_order, enabled, now);
}

// The owner and item of a link stay fixed; just its position, flag and timestamp change. The row
// count from execute is dropped, so an unknown id still gives success.
Status update_link(Connection& conn, OwnerKind kind, const std::string& id, double sort_order, bool enabled,
                   int64_t now) {
  const char* sql = kind == OwnerKind::Task
                        ? "UPDATE task_item SET sort_order = ?2, enabled = ?3, updated_at = ?4\n    WHERE id = ?1"
                        : "UPDATE project_item SET sort_order = ?2, enabled = ?3, updated_at = ?4\n    WHERE id = ?1";
  VK_TRY(conn.execute(sql, {id, sort_order, enabled, now}));
  return {};
}

Status delete_link(Connection& conn, OwnerKind kind, const std::string& id) {
  const char* sql =
      kind == OwnerKind::Task ? "DELETE FROM task_item WHERE id = ?1" : "DELETE FROM project_item WHERE id = ?1";
  VK_TRY(conn.execute(sql, {id}));
  return {};
}

Status delete_invalid_links(Connection& conn, OwnerKind kind, const std::string& owner_id) {
  // Readers that skip such items give a caller no link id to pass to delete_link, so these links
  // are found by the state of their item instead.
  const char* sql = kind == OwnerKind::Task
                        ? "DELETE FROM task_item WHERE task_id = ?1 AND item_id IN (SELECT id FROM item"
                          " WHERE kind = 'open' AND app_path IS NULL AND target IS NULL)"
                        : "DELETE FROM project_item WHERE project_id = ?1 AND item_id IN (SELECT id FROM item"
                          " WHERE kind = 'open' AND app_path IS NULL AND target IS NULL)";
  VK_TRY(conn.execute(sql, {owner_id}));
  return {};
}

}  // namespace velkin
