#include "tasks/task_lists.h"

#include <limits>
#include <utility>

#include "lib/json_text.h"

namespace velkin {

namespace {

// The completed list's statement and its bounds.
std::pair<std::string, SqlParams> completed_query(const Clock& clock, std::optional<int64_t> before) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t upper;
  if (before) {
    upper = *before;
  } else {
    int64_t now = clock.now_ms();
    upper = now == kMax ? kMax : now + 1;  // the current millisecond is included
  }
  int64_t lower = upper < kMin + kCompletedWindowMs ? kMin : upper - kCompletedWindowMs;
  std::string sql = "SELECT ";
  sql += kTaskColumns;
  sql +=
      " FROM task INDEXED BY idx_q_task_completed_at"
      " WHERE status IN ('done','archived') AND completed_at >= ?1 AND completed_at < ?2"
      " ORDER BY completed_at DESC, id DESC";
  return {std::move(sql), SqlParams{lower, upper}};
}

}  // namespace

Result<std::vector<Task>> completed_tasks(Connection& conn, const Clock& clock, std::optional<int64_t> before) {
  auto [sql, params] = completed_query(clock, before);
  return collect_task_rows(conn, sql, params);
}

Result<std::string> completed_tasks_json_text(Connection& conn, const Clock& clock, std::optional<int64_t> before) {
  auto [sql, params] = completed_query(clock, before);
  JsonText out;
  out.reserve(64 * 1024);
  out.put('[');
  bool first = true;
  TaskRowView task;
  VK_TRY(conn.each(sql, params, [&](const Row& r) {
    read_task_row(r, task);
    if (r.error()) return false;
    if (!first) out.put(',');
    first = false;
    write_task_json(out, task);
    return true;
  }));
  out.put(']');
  return out.take();
}

Result<Task> complete_task(Connection& conn, const Clock& clock, const std::string& id) {
  VK_ASSIGN(Task t, task_required(conn, id));
  if (t.status == "archived") return AppError::invalid("a cleared task cannot be completed");
  if (t.status == "todo") {
    int64_t now = clock.now_ms();
    t.status = "done";
    t.completed_at = now;
    t.updated_at = now;
    VK_TRY(update_task_row(conn, t));
  }
  return t;
}

Result<Task> uncomplete_task(Connection& conn, const Clock& clock, const std::string& id) {
  VK_ASSIGN(Task t, task_required(conn, id));
  if (t.status == "done" || t.status == "archived") {
    t.status = "todo";
    t.completed_at.reset();
    t.updated_at = clock.now_ms();
    VK_TRY(update_task_row(conn, t));
  }
  return t;
}

Status dismiss_overdue(Connection& conn, const Clock& clock, const std::vector<std::string>& ids) {
  const std::string today = clock.local_today();
  const int64_t now = clock.now_ms();
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  for (const auto& id : ids) {
    // Day texts compare as text in date order.
    VK_TRY(conn.execute(
        "UPDATE task SET overdue_dismissed_for = scheduled_date, updated_at = ?3"
        " WHERE id = ?1 AND status = 'todo' AND scheduled_date < ?2",
        {id, today, now}));
  }
  return tx.commit();
}

}  // namespace velkin
