/*
 * Command handlers for the week board, day moves, time blocks and their undo. They follow one
 * path: read the parameters, stop if any was refused, run one board function through with_db, then
 * turn its result into a reply. Rules about days, grid and task status live in the board
 * functions, and their errors are passed on as replies. Handlers that changed something notify
 * after with_db has returned and before the success reply is built.
 */
#include "board/schedule_undo.h"
#include "board/time_blocks.h"
#include "board/undo.h"
#include "board/week_board.h"
#include "commands/args.h"
#include "commands/board_records.h"
#include "commands/handle_state.h"
#include "commands/handlers.h"
#include "commands/task_records.h"
#include "db/db.h"
#include "lib/clock.h"
#include "session/notifier.h"

namespace velkin {

// Each handler holds Db for its checks and its transaction and calls the notifier
// only after releasing it, and only when something was committed.

CommandReply cmd_board_week(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto start_date = a.text("startDate");
  // The shared pointers may be null up to this point; the dereferences below rely on this check.
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return load_week_board(conn, *clock, start_date); });
  if (!r) return CommandReply::error(r.error());
  // Loading a week normally changes nothing, so it is announced only when occurrences were
  // generated.
  if (r->recurrences_changed) announce_recurrence_change(ctx.host);
  return CommandReply::success(board_days_json(r->days));
}

CommandReply cmd_task_schedule(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  // An absent or null date takes the task off the board; schedule_task then refuses any
  // neighbours.
  auto date = a.opt_text("date");
  auto before_id = a.opt_text("beforeId");
  auto after_id = a.opt_text("afterId");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return schedule_task(conn, *clock, id, date, before_id, after_id); });
  if (!r) return CommandReply::error(r.error());
  // Reached only on success, which schedule_task returns after its commit, so a failed move sends
  // no notification.
  notify_tasks_changed(ctx.host);
  return CommandReply::success(schedule_result_json(*r));
}

CommandReply cmd_time_blocks_day(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto date = a.text("date");
  if (a.refused()) return a.refusal();

  // Only reads, so it needs no clock and sends no notification.
  auto r = with_db(*db, [&](Connection& conn) { return time_blocks_of_day(conn, date); });
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(day_blocks_json(*r));
}

CommandReply cmd_time_block_create(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto task_id = a.text("taskId");
  auto date = a.text("date");
  // Only the integer type is checked here; create_time_block checks the range and the grid.
  auto start_minute = a.integer("startMinute");
  auto end_minute = a.integer("endMinute");
  if (a.refused()) return a.refusal();

  auto r = with_db(
      *db, [&](Connection& conn) { return create_time_block(conn, *clock, task_id, date, start_minute, end_minute); });
  if (!r) return CommandReply::error(r.error());
  notify_tasks_changed(ctx.host);
  // The reply carries the task as well as the block, since creating a block may have moved the
  // task to another day.
  return CommandReply::success(created_block_json(*r));
}

CommandReply cmd_time_block_update(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  auto start_minute = a.integer("startMinute");
  auto end_minute = a.integer("endMinute");
  if (a.refused()) return a.refusal();

  auto r =
      with_db(*db, [&](Connection& conn) { return update_time_block(conn, *clock, id, start_minute, end_minute); });
  if (!r) return CommandReply::error(r.error());
  notify_tasks_changed(ctx.host);
  // Only the block is returned: changing its minutes does not move the task, so there is no undo
  // record.
  return CommandReply::success(block_json(*r));
}

CommandReply cmd_time_block_delete(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return delete_time_block(conn, *clock, id); });
  // Comes before the reply because r is moved from on the next line. A failure skips the
  // notification but still reaches reply_from.
  if (r) notify_tasks_changed(ctx.host);
  return reply_from(std::move(r));
}

CommandReply cmd_time_blocks_restore(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto task_id = a.text("taskId");
  // Must equal previous_date inside the record, or restore_time_blocks refuses; null stands for a
  // task that had no day.
  auto date = a.opt_text("date");
  // Despite its key, this parameter is a whole ScheduleUndo object, not a list of blocks.
  auto undo = a.record<ScheduleUndo>("blocks", read_schedule_undo);
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return restore_time_blocks(conn, *clock, task_id, date, undo); });
  if (r) notify_tasks_changed(ctx.host);
  return respond_task(r);
}

}  // namespace velkin
