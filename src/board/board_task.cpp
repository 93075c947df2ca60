#include "board/board_task.h"

#include <utility>

#include "board/block_store.h"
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

Result<OpenTaskList> open_task_list(Connection& conn, const Clock& clock) {
  const std::string today = clock.local_today();
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  OpenTaskList out;
  // In the same transaction, so the list already holds the occurrences made for today.
  VK_ASSIGN(out.recurrences_changed, materialise_recurrences(conn, clock, today, today));
  VK_ASSIGN(auto tasks, open_tasks(conn));
  out.entries.reserve(tasks.size());
  for (const auto& t : tasks) {
    VK_ASSIGN(auto entry, load_board_task(conn, t));
    out.entries.push_back(std::move(entry));
  }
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

Json serialize_board_tasks(const std::vector<BoardTask>& tasks) {
  return json_array(tasks, serialize_board_task);
}

}  // namespace velkin
