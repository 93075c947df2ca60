/*
 * Handles the commands that read, set and refresh the repeat rule of a task. Each handler collects
 * its states and arguments through Args and stops at a refusal before it touches the database. The
 * work then runs inside with_db, and the two commands that write tell the windows about it only
 * after with_db has returned successfully.
 */
#include "commands/args.h"
#include "commands/handle_state.h"
#include "commands/handlers.h"
#include "commands/rule_records.h"
#include "db/db.h"
#include "lib/clock.h"
#include "recurrence/repeat_rules.h"
#include "session/notifier.h"

namespace velkin {

namespace {

// There are two levels to unwrap: a failed result becomes an error, while a success that holds no
// rule becomes JSON null.
CommandReply respond_rule(const Result<std::optional<Rule>>& r) {
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(*r ? rule_json(**r) : Json(nullptr));
}

}  // namespace

CommandReply cmd_recurrence_get(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto task_id = a.text("taskId");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return get_recurrence(conn, task_id); });
  return respond_rule(r);
}

CommandReply cmd_recurrence_set(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto task_id = a.text("taskId");
  auto rule = a.opt_record<Rule>("rule", read_rule);
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return set_recurrence(conn, *clock, task_id, std::move(rule)); });
  // Also when a task without a rule was given none and nothing changed.
  if (r) notify_tasks_changed(ctx.host);
  return respond_rule(r);
}

CommandReply cmd_recurrence_update_template(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto task_id = a.text("taskId");
  if (a.refused()) return a.refusal();

  // The template update returns no rule, so the reply carries only success or the error.
  auto r = with_db(*db, [&](Connection& conn) { return update_recurrence_template(conn, *clock, task_id); });
  if (r) notify_tasks_changed(ctx.host);
  return reply_from(std::move(r));
}

}  // namespace velkin
