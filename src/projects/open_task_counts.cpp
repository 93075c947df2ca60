#include "projects/open_task_counts.h"

#include <array>
#include <string>
#include <string_view>

namespace velkin {

namespace {

// What one task row (NEW or OLD) adds to its project's count: one while it is open and has
// a project.
std::string counted(std::string_view row) {
  const std::string r(row);
  return r + ".status = 'todo' AND " + r + ".project_id IS NOT NULL";
}

std::string add(std::string_view row) {
  return "INSERT INTO project_open_count (project_id, n) SELECT " + std::string(row) + ".project_id, 1 WHERE " +
         counted(row) + " ON CONFLICT (project_id) DO UPDATE SET n = n + 1;";
}

std::string take(std::string_view row) {
  const std::string r(row);
  return "UPDATE project_open_count SET n = n - 1 WHERE " + counted(r) + " AND project_id = " + r + ".project_id;";
}

// A write that leaves both the task's openness and its project as they were changes no count.
std::string update_trigger() {
  return "CREATE TEMP TRIGGER project_open_update AFTER UPDATE OF status, project_id ON main.task"
         " WHEN (OLD.status = 'todo') IS NOT (NEW.status = 'todo') OR OLD.project_id IS NOT NEW.project_id BEGIN " +
         take("OLD") + add("NEW") + " END";
}

constexpr std::array<std::string_view, 3> kTriggers = {"project_open_insert", "project_open_delete",
                                                       "project_open_update"};

constexpr std::string_view kMarker = "project_open_count_of";

Status make(Connection& conn) {
  VK_TRY(forget_open_task_counts(conn));
  VK_TRY(conn.exec(
      "CREATE TEMP TABLE project_open_count (project_id TEXT PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID"));
  VK_TRY(conn.exec("CREATE TEMP TRIGGER project_open_insert AFTER INSERT ON main.task BEGIN " + add("NEW") + " END"));
  VK_TRY(conn.exec("CREATE TEMP TRIGGER project_open_delete AFTER DELETE ON main.task BEGIN " + take("OLD") + " END"));
  VK_TRY(conn.exec(update_trigger()));
  // Along the index of the open tasks by project: the open ones alone.
  VK_TRY(conn.exec(
      "INSERT INTO project_open_count (project_id, n) SELECT project_id, COUNT(*)"
      " FROM main.task INDEXED BY idx_q_task_open_project WHERE status = 'todo' AND project_id IS NOT NULL"
      " GROUP BY project_id"));
  return mark_kept_tables(conn, kMarker);
}

}  // namespace

Status keep_open_task_counts(Connection& conn) {
  return within_transaction(conn, [&]() -> Status {
    VK_ASSIGN(bool ok, kept_tables_current(conn, kMarker));
    return ok ? Status{} : make(conn);
  });
}

Status take_open_tasks_out_of_project(Connection& conn, const std::string& project_id,
                                      const std::function<Status()>& write) {
  return within_transaction(conn, [&]() -> Status {
    VK_ASSIGN(bool ok, kept_tables_current(conn, kMarker));
    if (!ok) {
      VK_TRY(forget_open_task_counts(conn));
      return write();
    }
    // Its open tasks all become tasks without a project, which are not counted. (The
    // trigger's drop is part of the transaction, undone with it.)
    VK_TRY(conn.exec("DROP TRIGGER temp.project_open_update"));
    VK_TRY(write());
    VK_TRY(conn.execute("DELETE FROM project_open_count WHERE project_id = ?1", {project_id}));
    return conn.exec(update_trigger());
  });
}

Status forget_open_task_counts(Connection& conn) {
  return drop_kept_tables(conn, kMarker, "project_open_count", kTriggers);
}

}  // namespace velkin
