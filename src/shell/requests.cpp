/*
 * Carries out what the user asks of the shell: show the main window, hand off, quit, or pause and
 * resume. A hand-off or a quit with a session open stores a session id in the Shell record, emits
 * the session state, brings up the main window and sends its page an event with that id.
 * stop_and_quit later compares the id it is given with the stored one before it stops the session
 * and exits. The Sessions lock is held while the id is stored and released before the window is
 * shown.
 */
#include "shell/requests.h"

#include "db/db.h"
#include "host/host.h"
#include "lib/clock.h"
#include "session/session.h"
#include "session/session_control.h"
#include "tasks/task_store.h"
#include "shell/shell.h"

namespace velkin {

namespace {

// Takes the database lock while the caller holds Sessions, so the lock order is Sessions, then Db.
Result<SessionStatus> status_now(Host& host, const std::optional<ActiveSession>& active) {
  auto db = host.state().get<Db>();
  auto clock = host.state().get<Clock>();
  if (!db || !clock) return AppError::internal("state not managed");
  auto conn = db->lock();
  return session_status(active, *conn, clock->now_ms());
}

Json session_payload(const std::string& id) {
  Json j = Json::object();
  j["session_id"] = id;
  return j;
}

}  // namespace

Status show_main_window(Host& host) {
  auto w = host.window("main");
  if (!w) return AppError::not_found("main window");
  VK_TRY(w->show());
  VK_TRY(w->unminimize());
  VK_TRY(w->set_focus());
  return {};
}

Result<std::string> request_stop(Host& host) {
  auto sessions = host.state().get<Sessions>();
  auto shell = host.state().get<Shell>();
  if (!sessions || !shell) return AppError::internal("state not managed");
  std::string id;
  {
    // Held across the status read and the store, so the session cannot change between the two.
    auto s = sessions->lock();
    VK_ASSIGN(SessionStatus status, status_now(host, *s));
    if (!status.session_id) return AppError::invalid("no session is open");
    id = *status.session_id;
    *shell->pending_handoff.lock() = id;
    (void)emit_session_state(host, status);
  }
  // A failure from here on leaves the pending hand-off recorded.
  VK_TRY(show_main_window(host));
  auto sent = host.emit_to("main", "session://handoff", session_payload(id));
  if (!sent) return AppError::internal(display_app_error(sent.error()));
  return id;
}

Status request_quit(Host& host) {
  auto sessions = host.state().get<Sessions>();
  auto shell = host.state().get<Shell>();
  if (!sessions || !shell) return AppError::internal("state not managed");
  std::string held;
  {
    auto s = sessions->lock();
    if (!*s) {
      // Released before the exit is requested, so that exit handling which needs Sessions does not
      // find it held here.
      s.unlock();
      host.request_exit(0);
      return {};
    }
    VK_ASSIGN(SessionStatus status, status_now(host, *s));
    {
      auto q = shell->pending_quit.lock();
      // An earlier request stands until the page dismisses it.
      if (!*q) *q = (*s)->record.id;
      // This may be the id of an earlier request instead of the open session's; the event carries
      // the stored one, which stop_and_quit compares against.
      held = **q;
    }
    (void)emit_session_state(host, status);
  }
  VK_TRY(show_main_window(host));
  auto sent = host.emit_to("main", "app://quit", session_payload(held));
  if (!sent) return AppError::internal(display_app_error(sent.error()));
  return {};
}

Status stop_and_quit(Host& host, const std::string& session_id) {
  auto shell = host.state().get<Shell>();
  auto clock = host.state().get<Clock>();
  if (!shell || !clock) return AppError::internal("state not managed");
  // The checks run inside the change, so the session they look at is the one that is stopped.
  auto stopped = run_session_change(host, [&](std::optional<ActiveSession>& active, Connection& conn) -> Result<SessionStatus> {
    {
      auto q = shell->pending_quit.lock();
      if (!*q || **q != session_id) return AppError::invalid("no matching Quit request");
    }
    // The session has already ended, so there is nothing to stop and the quit goes ahead.
    if (!active) return session_status(active, conn, clock->now_ms());
    if (active->record.id != session_id) return AppError::invalid("the session changed while confirming Quit");
    // The task keeps its next step: the note written back is the one it has.
    VK_ASSIGN(auto task, get_task(conn, active->record.task_id));
    std::optional<std::string> note = task ? task->next_step : std::nullopt;
    return stop_session(active, conn, *clock, SessionOutcome::Paused, note);
  });
  // The exit is requested only once the stop has succeeded; on an error the program keeps running
  // with the session as it was answered for.
  if (!stopped) return std::move(stopped).error();
  host.request_exit(0);
  return {};
}

Status toggle_pause(Host& host) {
  auto clock = host.state().get<Clock>();
  if (!clock) return AppError::internal("state not managed");
  auto r = run_session_change(host, [&](std::optional<ActiveSession>& active, Connection& conn) -> Result<SessionStatus> {
    // The state is read within the change that sets it, so the toggle flips what holds at that
    // moment and not what the menu last showed.
    VK_ASSIGN(SessionStatus now, session_status(active, conn, clock->now_ms()));
    return set_session_paused(active, conn, *clock, now.state != SessionState::Paused);
  });
  if (!r) return std::move(r).error();
  return {};
}

}  // namespace velkin
