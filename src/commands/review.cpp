/*
 * Serves the daily review: one command lists the tasks waiting for a decision, the other applies
 * the choices made. Both decode their arguments first and then check the calling window, so a
 * malformed call is refused the same way from any window. Database work starts only after those
 * checks, and change notices follow once with_db has returned.
 */
#include "board/review.h"

#include "commands/args.h"
#include "commands/board_records.h"
#include "commands/handle_state.h"
#include "commands/handlers.h"
#include "db/db.h"
#include "lib/clock.h"
#include "recurrence/occurrence.h"
#include "session/notifier.h"

namespace velkin {

namespace {

// The review belongs to the main window; the caller's window comes from the shell, never
// from the arguments.
constexpr const char* kReviewWindow = "main";

}  // namespace

CommandReply cmd_review_pending(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  if (a.refused()) return a.refusal();

  // Other windows, and a hidden main window, get an empty list instead of an error. They leave
  // before pending_review, which may change recurrences.
  if (ctx.window_label != kReviewWindow) return CommandReply::success(Json::array());
  if (!ctx.host.window_visible(ctx.window_label)) return CommandReply::success(Json::array());

  auto r = with_db(*db, [&](Connection& conn) { return pending_review(conn, *clock); });
  if (!r) return CommandReply::error(r.error());
  if (r->recurrences_changed) announce_recurrence_change(ctx.host);
  return CommandReply::success_text(tasks_json_text(r->tasks));
}

CommandReply cmd_review_apply(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto choices = a.record<std::vector<ReviewChoice>>("choices", read_review_choices);
  if (a.refused()) return a.refusal();

  // Applying is a write, so here a wrong window gets an error, not an empty success.
  if (ctx.window_label != kReviewWindow)
    return CommandReply::error(AppError::invalid("review is only available in main"));

  auto r = with_db(*db, [&](Connection& conn) { return apply_review(conn, *clock, choices); });
  if (r) notify_tasks_changed(ctx.host);
  return reply_from(std::move(r));
}

}  // namespace velkin
