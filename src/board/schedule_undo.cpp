#include "board/schedule_undo.h"

#include "commands/record_reader.h"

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

Decoded<std::vector<Block>> read_blocks(const Json& v) {
  using Out = Decoded<std::vector<Block>>;
  if (!v.is_array()) return Out::fail(type_mismatch_reason(v, "a sequence"));
  std::vector<Block> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    RecordReader r(e, "Block");
    Block b;
    b.id = r.text("id");
    b.task_id = r.text("task_id");
    b.date = r.text("date");
    b.start_minute = r.integer("start_minute");
    b.end_minute = r.integer("end_minute");
    b.created_at = r.integer("created_at");
    b.updated_at = r.integer("updated_at");
    if (!r.ok()) return Out::fail(r.reason());
    out.push_back(std::move(b));
  }
  return Out::ok(std::move(out));
}

Decoded<ScheduleUndo> read_schedule_undo(const Json& v) {
  using Out = Decoded<ScheduleUndo>;
  RecordReader r(v, "ScheduleUndo");
  ScheduleUndo u;
  u.previous_date = r.opt_text("previous_date");
  u.previous_order = r.number("previous_order");
  u.previous_review_date = r.opt_text("previous_review_date");
  u.expected_date = r.opt_text("expected_date");
  u.expected_order = r.number("expected_order");
  for (auto [key, list] : {std::pair{"expected_blocks", &u.expected_blocks}, std::pair{"blocks", &u.blocks}}) {
    const Json* raw = r.required(key);
    if (!raw) break;
    auto d = read_blocks(*raw);
    if (!d.value) {
      r.fail(d.reason);
      break;
    }
    *list = std::move(*d.value);
  }
  if (!r.ok()) return Out::fail(r.reason());
  return Out::ok(std::move(u));
}

}  // namespace velkin
