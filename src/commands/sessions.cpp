/*
 * Handles the commands for the running focus session and for the history and statistics built from
 * past ones. Each handler decodes its arguments first and stops at a refusal. Commands that change
 * the session pass a callback to run_session_change, which supplies the active session and a
 * connection, and they answer with the resulting status. The reading commands lock the database
 * themselves, inside a lambda that ends before the reply is built, so no lock is held during
 * serialization. Starting a session also hands the opening of its workspace to a background task.
 */
#include "commands/args.h"
#include "commands/handle_state.h"
#include "commands/handlers.h"
#include "db/db.h"
#include "items/workspace.h"
#include "lib/clock.h"
#include "session/notifier.h"
#include "session/session.h"
#include "session/session_control.h"
#include "session/session_launch.h"
#include "stats/history.h"
#include "stats/week.h"
#include "tracker/tracker.h"

namespace velkin {

namespace {

CommandReply respond_status(const Result<SessionStatus>& r) {
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(session_status_json(*r));
}

// The state parameters every session command names, in their order.
struct SessionParams {
  std::shared_ptr<Db> db;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<Sessions> sessions;
};

// Fetching a state may record a refusal in the Args, so callers must test refused() before they
// use any of the three pointers.
SessionParams session_params(Args& a) {
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto sessions = a.state<Sessions>("sessions");
  return {db, clock, sessions};
}

}  // namespace

// ---- The open session ----

CommandReply cmd_session_current(CommandContext& ctx) {
  Args a(ctx);
  auto params = session_params(a);
  if (a.refused()) return a.refusal();
  auto status = [&] {
    // The session lock is taken before the database lock. Code that needs both must keep this
    // order, since two threads taking them in opposite orders could deadlock. Both are released
    // when the lambda returns.
    auto s = params.sessions->lock();
    auto conn = params.db->lock();
    return session_status(*s, *conn, params.clock->now_ms());
  }();
  return respond_status(status);
}

CommandReply cmd_session_start(CommandContext& ctx) {
  Args a(ctx);
  auto params = session_params(a);
  auto task_id = a.text("taskId");
  // Only these two words get past the refusal check, which is why the mode conversion further down
  // is dereferenced without a test. A new mode has to be added both here and in
  // session_mode_from_text.
  auto mode_text = a.choice("mode", {"open", "pomodoro"});
  auto target = a.opt_integer("targetMinutes");
  if (a.refused()) return a.refusal();
  Host& host = ctx.host;
  // Both launch helpers are looked up before the session opens, so a missing one gives an error
  // without leaving a session running.
  auto lister = handle_state<WindowLister>(host, "WindowLister");
  if (!lister) return CommandReply::error(lister.error());
  auto launcher = handle_state<Launcher>(host, "Launcher");
  if (!launcher) return CommandReply::error(launcher.error());
  SessionMode mode = *session_mode_from_text(mode_text);

  // The entries the launch opens are read first, so an unknown task fails before any other check.
  auto entries = [&] {
    // The guard lives only as long as this lambda, so the database is unlocked again before
    // run_session_change needs a connection.
    auto conn = params.db->lock();
    return enabled_workspace_entries(*conn, task_id);
  }();
  if (!entries) return CommandReply::error(entries.error());

  auto status = run_session_change(host, [&](std::optional<ActiveSession>& active, Connection& conn) {
    return open_session(active, conn, *params.clock, task_id, mode, target);
  });
  // A session that could not be opened must launch nothing, so this return comes before the
  // background task is queued.
  if (!status) return CommandReply::error(status.error());

  // The launch answers nothing here: it announces its results itself when it ends.
  host.spawn_blocking([&host, session_id = *status->session_id, task_id, entries = std::move(*entries),
                       launcher = *launcher, lister = *lister]() mutable {
    // This may run after the handler has returned, so the task owns its ids, entries and helpers
    // and refers only to the host, which must outlive it. The lambda is mutable because the
    // entries are moved out of its own copy.
    session_launch_task(host, session_id, task_id, std::move(entries), launcher, lister);
  });
  return respond_status(status);
}

CommandReply cmd_session_pause(CommandContext& ctx) {
  Args a(ctx);
  auto params = session_params(a);
  if (a.refused()) return a.refusal();
  return respond_status(run_session_change(ctx.host, [&](std::optional<ActiveSession>& active, Connection& conn) {
    // Pause and resume share one function; the last argument is the wanted state, true for paused.
    return set_session_paused(active, conn, *params.clock, true);
  }));
}

CommandReply cmd_session_resume(CommandContext& ctx) {
  Args a(ctx);
  auto params = session_params(a);
  if (a.refused()) return a.refusal();
  return respond_status(run_session_change(ctx.host, [&](std::optional<ActiveSession>& active, Connection& conn) {
    return set_session_paused(active, conn, *params.clock, false);
  }));
}

CommandReply cmd_session_keep_going(CommandContext& ctx) {
  Args a(ctx);
  auto params = session_params(a);
  if (a.refused()) return a.refusal();
  return respond_status(run_session_change(ctx.host, [&](std::optional<ActiveSession>& active, Connection& conn) {
    return keep_session_going(active, conn, *params.clock);
  }));
}

CommandReply cmd_session_idle_response(CommandContext& ctx) {
  Args a(ctx);
  auto params = session_params(a);
  auto session_id = a.text("sessionId");
  auto idle_started_at = a.integer("idleStartedAt");
  auto action_text = a.choice("action", {"keep", "pause_from_idle"});
  if (a.refused()) return a.refusal();
  // The choice check above admits only words that idle_action_from_text has to know, so the result
  // is dereferenced directly.
  IdleAction action = *idle_action_from_text(action_text);
  return respond_status(run_session_change(ctx.host, [&](std::optional<ActiveSession>& active, Connection& conn) {
    return answer_idle_prompt(active, conn, *params.clock, session_id, idle_started_at, action);
  }));
}

CommandReply cmd_session_stop(CommandContext& ctx) {
  Args a(ctx);
  auto params = session_params(a);
  auto outcome_text = a.choice("outcome", {"done", "paused", "abandoned"});
  auto note = a.opt_text("handoffNote");
  if (a.refused()) return a.refusal();
  // As with the mode at the start, the three words accepted above and those known to
  // session_outcome_from_text must stay in step.
  SessionOutcome outcome = *session_outcome_from_text(outcome_text);
  auto status = run_session_change(ctx.host, [&](std::optional<ActiveSession>& active, Connection& conn) {
    return stop_session(active, conn, *params.clock, outcome, note);
  });
  // Returning here also skips the task notice, so a stop that failed does not make the windows
  // reload.
  if (!status) return CommandReply::error(status.error());
  // The task's next step and maybe its status changed; every lock is released by now.
  notify_tasks_changed(ctx.host);
  return respond_status(status);
}

// ---- History and statistics ----

CommandReply cmd_sessions_list(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  // The task id is optional; left out or null, it reaches list_sessions as none.
  auto task_id = a.opt_text("taskId");
  if (a.refused()) return a.refusal();
  auto rows = [&] {
    auto conn = db->lock();
    return list_sessions(*conn, *clock, task_id);
  }();
  if (!rows) return CommandReply::error(rows.error());
  // The rows are already serialized to JSON text, so they go out through success_text; success
  // takes a Json value instead.
  return CommandReply::success_text(session_rows_json_text(*rows));
}

CommandReply cmd_session_detail(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto tracker = a.state<Tracker>("tracker");
  auto session_id = a.text("sessionId");
  if (a.refused()) return a.refusal();
  auto detail = [&] {
    auto conn = db->lock();
    // The tracker is passed along with the connection, and the database stays locked for the whole
    // call.
    return session_detail(*conn, *clock, *tracker, session_id);
  }();
  if (!detail) return CommandReply::error(detail.error());
  return CommandReply::success(session_detail_json(*detail));
}

CommandReply cmd_stats_week(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto tracker = a.state<Tracker>("tracker");
  auto start_date = a.text("startDate");
  if (a.refused()) return a.refusal();
  // The return type is spelled out because the lambda has two exits, the early one in VK_TRY and
  // the result of week_stats, and both must convert to it.
  auto week = [&]() -> Result<StatsWeek> {
    auto conn = db->lock();
    // Before the date is looked at: a refused date still writes the tracker's spans.
    VK_TRY(flush_open_session_activity(*conn, *clock, *tracker));
    return week_stats(*conn, *clock, start_date);
  }();
  if (!week) return CommandReply::error(week.error());
  return CommandReply::success_text(stats_week_json_text(*week));
}

CommandReply cmd_stats_task(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto task_id = a.text("taskId");
  if (a.refused()) return a.refusal();
  auto stats = [&] {
    auto conn = db->lock();
    return task_stats(*conn, *clock, task_id);
  }();
  if (!stats) return CommandReply::error(stats.error());
  return CommandReply::success(task_stats_json(*stats));
}

}  // namespace velkin
