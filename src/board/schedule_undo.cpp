/*
 * Turns a ScheduleUndo into a JSON object with the same seven keys that read_schedule_undo reads,
 * so a caller can hand the record back to undo the move; an absent date is written as null.
 */
#include "board/schedule_undo.h"


namespace velkin {

namespace {

Json opt_text_json(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

}  // namespace

Json schedule_undo_json(const ScheduleUndo& u) {
  Json j = Json::object();
  j["previous_date"] = opt_text_json(u.previous_date);
  j["previous_order"] = u.previous_order;
  j["previous_review_date"] = opt_text_json(u.previous_review_date);
  j["expected_date"] = opt_text_json(u.expected_date);
  j["expected_order"] = u.expected_order;
  j["expected_blocks"] = blocks_json(u.expected_blocks);
  j["blocks"] = blocks_json(u.blocks);
  return j;
}

}  // namespace velkin
