/*
 * Reads JSON records of the board commands into structs, giving either the value or the reason it
 * did not fit. Field types are checked here, while rules such as matching days, finite orders or
 * block ownership are left to the functions that use the records. The undo record reuses the block
 * list reader for both of its lists.
 */
#include "commands/board_records.h"

#include "commands/record_reader.h"

namespace velkin {

Decoded<std::vector<ReviewChoice>> read_review_choices(const Json& v) {
  return read_list<ReviewChoice>(v, [](const Json& e) {
    RecordReader r(e, "ReviewChoice");
    ReviewChoice c;
    c.task_id = r.text("task_id");
    c.action = r.text("action");
    // Checked before the action's value, so a field that could not be read is reported with its
    // own reason and not as an unknown variant.
    if (!r.ok()) return Decoded<ReviewChoice>::fail(r.reason());
    if (c.action != "today" && c.action != "leave" && c.action != "unschedule") {
      return Decoded<ReviewChoice>::fail("unknown variant `" + c.action +
                                          "`, expected one of `today`, `leave`, `unschedule`");
    }
    return Decoded<ReviewChoice>::ok(std::move(c));
  });
}

Decoded<std::vector<Block>> read_blocks(const Json& v) {
  return read_list<Block>(v, [](const Json& e) {
    RecordReader r(e, "Block");
    Block b;
    b.id = r.text("id");
    b.task_id = r.text("task_id");
    b.date = r.text("date");
    b.start_minute = r.integer("start_minute");
    b.end_minute = r.integer("end_minute");
    b.created_at = r.integer("created_at");
    b.updated_at = r.integer("updated_at");
    // All fields are read first and checked once. A failure here makes read_list stop and refuse
    // the whole list.
    if (!r.ok()) return Decoded<Block>::fail(r.reason());
    return Decoded<Block>::ok(std::move(b));
  });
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
  // Pairs each key with the member it fills. The expected blocks are read first, so their problem
  // is the one reported if both lists are bad.
  for (auto [key, list] : {std::pair{"expected_blocks", &u.expected_blocks}, std::pair{"blocks", &u.blocks}}) {
    const Json* raw = r.required(key);
    if (!raw) break;
    auto d = read_blocks(*raw);
    if (!d.value) {
      // Hands the list's reason to the record's reader, so the single check after the loop covers
      // plain fields and lists alike.
      r.fail(d.reason);
      break;
    }
    *list = std::move(*d.value);
  }
  if (!r.ok()) return Out::fail(r.reason());
  return Out::ok(std::move(u));
}

}  // namespace velkin
