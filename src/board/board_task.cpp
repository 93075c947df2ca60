#include "board/board_task.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "board/block_store.h"
#include "lib/json_text.h"
#include "recurrence/occurrence.h"
#include "tasks/checklist.h"

namespace velkin {

Result<BoardTask> load_board_task(Connection& conn, const Task& task) {
  BoardTask b;
  b.task = task;
  // Blocks on other days than the task's own are not counted.
  VK_ASSIGN(b.blocked_minutes, blocked_minutes_on(conn, task.id, task.scheduled_date));
  VK_ASSIGN(auto counts, checklist_counts(conn, task.id));
  b.checklist_done = counts.first;
  b.checklist_total = counts.second;
  VK_ASSIGN(b.recurrence_rule, task_rule(conn, task));
  return b;
}

namespace {

// Every open task in list order with its figures, in one statement: its blocks on its own
// day (a task without a day compares NULL and matches none) and its checklist counts.
std::string open_list_sql() {
  std::string sql = "SELECT ";
  sql += kTaskColumns;
  sql +=
      ", (SELECT COALESCE(SUM(b.end_minute-b.start_minute),0) FROM time_block b WHERE b.task_id=t.id"
      " AND b.date=t.scheduled_date)"
      ", (SELECT COALESCE(SUM(c.done != 0),0) FROM checklist_item c WHERE c.task_id=t.id)"
      ", (SELECT COUNT(*) FROM checklist_item c WHERE c.task_id=t.id)"
      " FROM task t WHERE t.status = 'todo' ORDER BY t.sort_order, t.id";
  return sql;
}

// The list as serialize_board_task writes each entry, each row written as it is read; a rule is
// read once however many of its occurrences are open.
Result<std::string> open_list_json(Connection& conn) {
  static const std::string kSql = open_list_sql();
  JsonText out;
  out.reserve(256 * 1024);
  out.put('[');
  bool first = true;
  TaskRowView task;
  std::unordered_map<std::string, std::string> rules;  // rule id: its JSON text, or null
  std::optional<AppError> failed;
  VK_TRY(conn.each(kSql, {}, [&](const Row& r) {
    read_task_row(r, task);
    const int64_t blocked = r.i64(17), done = r.i64(18), total = r.i64(19);
    if (r.error()) return false;
    const std::string* rule = nullptr;
    if (task.recurrence_id) {
      std::string id(*task.recurrence_id);
      auto it = rules.find(id);
      if (it == rules.end()) {
        auto row = rule_row(conn, id);
        if (!row) {
          failed = row.error();
          return false;
        }
        it = rules.emplace(std::move(id), *row ? dump_json(rule_json((*row)->rule)) : "null").first;
      }
      rule = &it->second;
    }
    if (!first) out.put(',');
    first = false;
    write_task_json_open(out, task);
    out.raw(",\"blocked_minutes\":");
    out.integer(blocked);
    out.raw(",\"checklist_done\":");
    out.integer(done);
    out.raw(",\"checklist_total\":");
    out.integer(total);
    out.raw(",\"recurrence_rule\":");
    out.raw(rule ? std::string_view(*rule) : std::string_view("null"));
    out.put('}');
    return true;
  }));
  if (failed) return *failed;
  out.put(']');
  return out.take();
}

}  // namespace

Result<OpenTaskList> open_task_list(Connection& conn, const Clock& clock) {
  const std::string today = clock.local_today();
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  OpenTaskList out;
  // In the same transaction, so the list already holds the occurrences made for today.
  VK_ASSIGN(out.recurrences_changed, materialise_recurrences(conn, clock, today, today));
  VK_ASSIGN(out.json, open_list_json(conn));
  VK_TRY(tx.commit());
  return out;
}

Json serialize_board_task(const BoardTask& b) {
  Json j = serialize_task(b.task);
  j["blocked_minutes"] = b.blocked_minutes;
  j["checklist_done"] = b.checklist_done;
  j["checklist_total"] = b.checklist_total;
  j["recurrence_rule"] = b.recurrence_rule ? rule_json(*b.recurrence_rule) : Json(nullptr);
  return j;
}

}  // namespace velkin
