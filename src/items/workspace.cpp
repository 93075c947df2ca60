/*
 * Reads the workspace of a project or a task by joining link rows to their items. link_rows builds
 * the one query behind both owner kinds, and entry_from_row turns each row into a WorkspaceItem. A
 * task's list is its project's entries followed by its own; enabled_workspace_entries then
 * filters, deduplicates and renumbers that list. enabled_workspace_apps answers a narrower
 * question with its own SQL, so its filters and errors must be kept in step with the longer path.
 */
#include "items/workspace.h"

#include <unordered_set>

#include "projects/project.h"
#include "tasks/task_store.h"

namespace velkin {

namespace {

LinkRow map_link_row(const Row& r) {
  // Positions follow the SELECT in link_rows: item columns 0 to 8, used_in at 9, then link id,
  // sort_order and enabled at 10, 11 and 12. Adding an item column shifts the last four.
  return LinkRow{r.text(10), map_item_row(r), r.i64(9), r.f64(11), r.i64(12) != 0};
}

// where_line must end in "AND ", because ITEM_VALID is appended straight after it, and from_line
// must give the link table the alias l, which the column list and ORDER BY use.
Result<std::vector<LinkRow>> link_rows(Connection& conn, std::string_view from_line, std::string_view where_line,
                                       const std::string& owner_id) {
  std::string sql = "SELECT ";
  sql += ITEM_COLUMNS;
  sql += ", ";
  sql += ITEM_USED_IN;
  sql += ", l.id, l.sort_order, l.enabled\n    ";
  sql += from_line;
  sql += "\n    ";
  sql += where_line;
  sql += ITEM_VALID;
  sql += "\n    ORDER BY l.sort_order, l.created_at, l.id";
  return conn.query_all<LinkRow>(sql, {owner_id}, map_link_row);
}

WorkspaceItem entry_from_row(const LinkRow& row, bool read_only) {
  WorkspaceItem w;
  static_cast<Item&>(w) = row.item;
  w.name = item_name(row.item);
  w.sort_order = row.sort_order;
  w.used_in = row.used_in;
  w.read_only = read_only;
  w.enabled = row.enabled;
  return w;
}

}  // namespace

Result<std::vector<LinkRow>> task_item_rows(Connection& conn, const std::string& task_id) {
  return link_rows(conn, "FROM task_item l JOIN item i ON i.id = l.item_id", "WHERE l.task_id = ?1 AND ", task_id);
}

Result<std::vector<LinkRow>> project_item_rows(Connection& conn, const std::string& project_id) {
  return link_rows(conn, "FROM project_item l JOIN item i ON i.id = l.item_id", "WHERE l.project_id = ?1 AND ",
                   project_id);
}

Result<std::vector<WorkspaceItem>> project_workspace(Connection& conn, const std::string& project_id) {
  VK_ASSIGN(bool project, project_exists(conn, project_id));
  if (!project) return AppError::not_found("project");
  VK_ASSIGN(auto rows, project_item_rows(conn, project_id));
  std::vector<WorkspaceItem> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(entry_from_row(r, false));
  return out;
}

Result<std::vector<WorkspaceItem>> task_workspace(Connection& conn, const std::string& task_id) {
  VK_ASSIGN(auto task, get_task(conn, task_id));
  if (!task) return AppError::not_found("task");
  std::vector<WorkspaceItem> out;
  if (task->project_id) {
    VK_ASSIGN(out, project_workspace(conn, *task->project_id));
    // project_workspace returns its entries as editable, which suits the project's own view;
    // inside a task they belong to the project and are marked again.
    for (auto& w : out) w.read_only = true;
  }
  VK_ASSIGN(auto rows, task_item_rows(conn, task_id));
  for (const auto& r : rows) out.push_back(entry_from_row(r, false));
  return out;
}

Result<std::vector<WorkspaceItem>> enabled_workspace_entries(Connection& conn, const std::string& task_id) {
  VK_ASSIGN(auto all, task_workspace(conn, task_id));
  std::vector<WorkspaceItem> kept;
  std::unordered_set<std::string> seen;
  for (auto& w : all) {
    // The enabled test comes before the seen test: a disabled project entry must not use up the id
    // and hide the task's own enabled link to the same item.
    if (!w.enabled) continue;
    if (!seen.insert(w.id).second) continue;
    kept.push_back(std::move(w));
  }
  // Project and task links are positioned separately, so the joined list can hold 1024, 2048,
  // 1024; this makes it 0, 1, 2.
  for (size_t i = 0; i < kept.size(); ++i) kept[i].sort_order = static_cast<double>(i);
  return kept;
}

Result<WorkspaceApps> enabled_workspace_apps(Connection& conn, const std::string& task_id) {
  // Two levels of optional: the outer is empty when no task row exists, the inner when the task
  // has no project.
  VK_ASSIGN(auto task, conn.query_optional<std::optional<std::string>>("SELECT project_id FROM task WHERE id = ?1",
                                                                       {task_id},
                                                                       [](const Row& r) { return r.opt_text(0); }));
  if (!task) return AppError::not_found("task");
  WorkspaceApps out;
  auto collect = [&](const Row& r) {
    // Set even when match_app is NULL, so an entry without an app still counts.
    out.has_entries = true;
    if (auto app = r.opt_text(0)) out.match_apps.push_back(std::move(*app));
    return true;
  };
  if (*task) {
    VK_ASSIGN(auto project, conn.query_optional<int64_t>("SELECT 1 FROM project WHERE id = ?1", {**task},
                                                         [](const Row& r) { return r.i64(0); }));
    if (!project) return AppError::not_found("project");
    std::string sql = "SELECT i.match_app FROM project_item l JOIN item i ON i.id = l.item_id\n    WHERE l.project_id = ?1 AND l.enabled <> 0 AND ";
    sql += ITEM_VALID;
    VK_TRY(conn.each(sql, {**task}, collect));
  }
  std::string sql = "SELECT i.match_app FROM task_item l JOIN item i ON i.id = l.item_id\n    WHERE l.task_id = ?1 AND l.enabled <> 0 AND ";
  sql += ITEM_VALID;
  VK_TRY(conn.each(sql, {task_id}, collect));
  return out;
}

Json workspace_item_json(const WorkspaceItem& w) {
  Json o = Json::object();
  o["read_only"] = w.read_only;
  serialize_item(o, w);
  o["name"] = w.name;
  o["enabled"] = w.enabled;
  o["sort_order"] = w.sort_order;
  o["used_in"] = w.used_in;
  return o;
}

Json workspace_json(const std::vector<WorkspaceItem>& items) {
  return json_array(items, workspace_item_json);
}

}  // namespace velkin
