#include "board/board_task.h"

namespace velkin {

Json serialize_board_task(const BoardTask& b) {
  Json j = serialize_task(b.task);
  j["blocked_minutes"] = b.blocked_minutes;
  j["checklist_done"] = b.checklist_done;
  j["checklist_total"] = b.checklist_total;
  j["recurrence_rule"] = b.recurrence_rule ? rule_json(*b.recurrence_rule) : Json(nullptr);
  return j;
}

}  // namespace velkin
