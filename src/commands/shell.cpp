/*
 * Exposes the desktop shell to the pages: opening the main window, quitting, resizing the focus
 * bar and asking for a stop. Requests to quit or hand off wait in two guarded slots of Shell, each
 * holding a session id or nothing. The pages read a slot with a pending command and clear it with
 * the matching dismiss command.
 */
#include "commands/args.h"
#include "commands/handlers.h"
#include "shell/requests.h"
#include "shell/shell.h"

namespace velkin {

namespace {

// A pending request as the page reads it: its session id, or null.
CommandReply pending_reply(Guarded<std::optional<std::string>>& slot) {
  auto v = slot.lock();
  // The JSON copy is made while the guard is still held, so the id cannot change during the read.
  return CommandReply::success(*v ? Json(**v) : Json(nullptr));
}

// Clears the request only when it names exactly that session.
void dismiss(Guarded<std::optional<std::string>>& slot, const std::string& session_id) {
  auto v = slot.lock();
  // Comparing and clearing happen under one lock. If the slot holds "b", a late dismissal of "a"
  // leaves it alone.
  if (*v && **v == session_id) v->reset();
}

}  // namespace

CommandReply cmd_app_open(CommandContext& ctx) { return reply_from(show_main_window(ctx.host)); }

CommandReply cmd_app_quit_pending(CommandContext& ctx) {
  auto shell = ctx.host.state().get<Shell>();
  // Without a Shell state there can be no pending request, so the answer is null and not an error.
  if (!shell) return CommandReply::success(nullptr);
  return pending_reply(shell->pending_quit);
}

CommandReply cmd_app_quit_dismiss(CommandContext& ctx) {
  Args a(ctx);
  auto session_id = a.text("sessionId");
  if (a.refused()) return a.refusal();
  // Dismissing succeeds even when nothing matched or no Shell exists, so repeating the call does
  // no harm.
  if (auto shell = ctx.host.state().get<Shell>()) dismiss(shell->pending_quit, session_id);
  return CommandReply::success(nullptr);
}

CommandReply cmd_app_stop_and_quit(CommandContext& ctx) {
  Args a(ctx);
  auto session_id = a.text("sessionId");
  if (a.refused()) return a.refusal();
  return reply_from(stop_and_quit(ctx.host, session_id));
}

CommandReply cmd_session_request_stop(CommandContext& ctx) {
  auto r = request_stop(ctx.host);
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(*r);
}

CommandReply cmd_session_handoff_pending(CommandContext& ctx) {
  auto shell = ctx.host.state().get<Shell>();
  if (!shell) return CommandReply::success(nullptr);
  return pending_reply(shell->pending_handoff);
}

CommandReply cmd_session_handoff_dismiss(CommandContext& ctx) {
  Args a(ctx);
  auto session_id = a.text("sessionId");
  if (a.refused()) return a.refusal();
  if (auto shell = ctx.host.state().get<Shell>()) dismiss(shell->pending_handoff, session_id);
  return CommandReply::success(nullptr);
}

CommandReply cmd_focusbar_resize(CommandContext& ctx) {
  Args a(ctx);
  double height = a.number("height");
  if (a.refused()) return a.refusal();
  return reply_from(focusbar_resize(ctx.host, height));
}

}  // namespace velkin
