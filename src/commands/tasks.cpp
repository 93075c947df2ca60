/*
 * Handles the task and checklist commands: arguments come in through Args, one database function
 * does the work, and its Result becomes the reply. Args gathers problems while the handler reads
 * its arguments, so refused() is asked once, after the last read and before any value is used.
 * Commands that change tasks call notify_tasks_changed only on success; the plain reads do not.
 * Deletion alone runs inside run_session_change, because the open session may depend on the
 * deleted row.
 */
#include "board/board_task.h"
#include "commands/args.h"
#include "commands/handle_state.h"
#include "commands/handlers.h"
#include "commands/task_records.h"
#include "db/db.h"
#include "launcher/launches.h"
#include "lib/clock.h"
#include "session/notifier.h"
#include "session/session.h"
#include "session/session_control.h"
#include "shell/shell.h"
#include "tasks/checklist.h"
#include "tasks/task_edit.h"
#include "tasks/task_input.h"
#include "tasks/task_lists.h"
#include "tasks/task_order.h"
#include "tasks/task_store.h"
#include "tracker/tracker.h"

namespace velkin {

// Every handler here does its database work under Db and releases it before the
// notifier, which takes Sessions and then Db itself.

CommandReply cmd_tasks_list(CommandContext& ctx) {
  // A missing state or argument does not return here: a keeps the refusal until refused() is
  // asked, so db and clock must not be dereferenced before that check.
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  if (a.refused()) return a.refusal();

  // The result carries two things out of the lock: the finished JSON text and a flag saying
  // whether listing the tasks changed any recurrences.
  auto r = with_db(*db, [&](Connection& conn) { return open_task_list(conn, *clock); });
  if (!r) return CommandReply::error(r.error());
  // Listing can itself change data. The announcement waits until with_db has returned, and it must
  // come before the reply, which moves the text out of r.
  if (r->recurrences_changed) announce_recurrence_change(ctx.host);
  return CommandReply::success_text(std::move(r->json));
}

CommandReply cmd_tasks_list_completed(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  // The request may leave this out; it is handed on as it came, with no range check here.
  auto before = a.opt_integer("before");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return completed_tasks_json_text(conn, *clock, before); });
  if (!r) return CommandReply::error(r.error());
  // The database function already produced JSON text, so it goes out as it is instead of being
  // built into a Json value and written again.
  return CommandReply::success_text(std::move(*r));
}

CommandReply cmd_task_create(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  // read_new_task decodes the whole record; if it fails, a is refused and create_task is never
  // reached.
  auto input = a.record<NewTask>("input", read_new_task);
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return create_task(conn, *clock, input); });
  // A failed creation notifies nobody. respond_task takes the Result whole, error or task, which
  // is why there is no separate error branch.
  if (r) notify_tasks_changed(ctx.host);
  return respond_task(r);
}

CommandReply cmd_task_update(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  auto patch = a.record<TaskPatch>("patch", read_task_patch);
  if (a.refused()) return a.refusal();

  // The patch arrives decoded but not compared with the stored task; an error from update_task
  // goes back through respond_task without a notification.
  auto r = with_db(*db, [&](Connection& conn) { return update_task(conn, *clock, id, patch); });
  if (r) notify_tasks_changed(ctx.host);
  return respond_task(r);
}

CommandReply cmd_task_complete(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  if (a.refused()) return a.refusal();

  // The Result stands for the task's state after the call, not for a write having happened, so
  // success alone cannot tell a fresh completion from a repeated one.
  auto r = with_db(*db, [&](Connection& conn) { return complete_task(conn, *clock, id); });
  // Also when the task was done already and nothing was written.
  if (r) notify_tasks_changed(ctx.host);
  return respond_task(r);
}

CommandReply cmd_task_uncomplete(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  if (a.refused()) return a.refusal();

  // Mirrors cmd_task_complete: the same id argument, the same notification on success and the same
  // single-task reply.
  auto r = with_db(*db, [&](Connection& conn) { return uncomplete_task(conn, *clock, id); });
  if (r) notify_tasks_changed(ctx.host);
  return respond_task(r);
}

CommandReply cmd_tasks_dismiss_overdue(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  // The list is passed on as received; this handler neither drops duplicates nor treats an empty
  // list as a special case.
  auto ids = a.text_list("ids");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return dismiss_overdue(conn, *clock, ids); });
  if (r) notify_tasks_changed(ctx.host);
  // Moving r must stay the last step, since the notification above still tests it.
  return reply_from(std::move(r));
}

CommandReply cmd_task_delete(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto sessions = a.state<Sessions>("sessions");
  auto id = a.text("id");
  if (a.refused()) return a.refusal();
  Host& host = ctx.host;
  // Fetched before anything is deleted, so a missing Launches ends the command with the database
  // untouched.
  auto launches = handle_state<Launches>(host, "Launches");
  if (!launches) return CommandReply::error(launches.error());

  // The deleted task may be the open session's: its rows go by cascade, and the session,
  // tracker, held launches, shell and page are then brought in line under Sessions.
  auto status =
      run_session_change(host, [&](std::optional<ActiveSession>& s, Connection& conn) -> Result<SessionStatus> {
        // A database error leaves the lambda here, before the launches or the session are touched.
        VK_ASSIGN(auto deleted, delete_task_row(conn, id));
        // Zero deleted rows means the id matches no task. Returning now keeps an unknown id from
        // clearing launches or reconciling the session.
        if (deleted == 0) return AppError::not_found("task");
        remove_task_launches(**launches, id);
        // Runs after the deletion and on the same connection, so the session is compared with rows
        // that no longer include the task.
        return reconcile_open_session(s, conn, *clock);
      });
  if (!status) return CommandReply::error(status.error());

  // Called only once run_session_change has returned; calling it inside the lambda would ask for
  // Sessions while it is still held.
  notify_tasks_changed(host);
  // No task is left to send back, so success is a JSON null.
  return CommandReply::success(nullptr);
}

CommandReply cmd_task_reorder(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  // Either neighbour may be left out, and no combination is refused here: a request with only id
  // still reaches reorder_task_in_list.
  auto before_id = a.opt_text("beforeId");
  auto after_id = a.opt_text("afterId");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return reorder_task_in_list(conn, *clock, id, before_id, after_id); });
  if (r) notify_tasks_changed(ctx.host);
  return respond_task(r);
}

CommandReply cmd_task_move_project(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  // Optional like the two neighbours: leaving it out is not refused, and the empty value goes on
  // to move_task_to_project.
  auto project_id = a.opt_text("projectId");
  auto before_id = a.opt_text("beforeId");
  auto after_id = a.opt_text("afterId");
  if (a.refused()) return a.refusal();

  auto r = with_db(
      *db, [&](Connection& conn) { return move_task_to_project(conn, *clock, id, project_id, before_id, after_id); });
  if (r) notify_tasks_changed(ctx.host);
  return respond_task(r);
}

// A plain read: it needs no clock and sends no notification. An unsuccessful Result is answered
// first, because checklist_json needs the value inside it.
CommandReply cmd_task_checklist(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto task_id = a.text("taskId");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return task_checklist_items(conn, task_id); });
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(checklist_json(*r));
}

CommandReply cmd_task_checklist_save(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto task_id = a.text("taskId");
  // The list is decoded in full before the database is touched, so one malformed item refuses the
  // whole save.
  auto items = a.record<std::vector<ChecklistInput>>("items", read_checklist_inputs);
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return save_checklist(conn, *clock, task_id, items); });
  if (!r) return CommandReply::error(r.error());
  notify_tasks_changed(ctx.host);
  // The reply is built from what save_checklist returned, not from the items sent, so the caller
  // sees the list as the save reports it.
  return CommandReply::success(checklist_json(*r));
}

CommandReply cmd_checklist_item_set_done(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  auto done = a.boolean("done");
  if (a.refused()) return a.refusal();

  // The id here names a checklist item, not a task, and the reply is that one item rather than the
  // list.
  auto r = with_db(*db, [&](Connection& conn) { return set_checklist_item_done(conn, *clock, id, done); });
  if (!r) return CommandReply::error(r.error());
  notify_tasks_changed(ctx.host);
  return CommandReply::success(checklist_item_json(*r));
}

}  // namespace velkin
