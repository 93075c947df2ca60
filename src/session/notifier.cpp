/*
 * Sends named events to the pages and, after a change, brings the shell and the session snapshot
 * into line with the open session. The plain event goes out first, before any lock is taken, and a
 * failed status only skips the refresh.
 */
#include "session/notifier.h"

#include "db/db.h"
#include "host/host.h"
#include "lib/clock.h"
#include "session/session.h"
#include "shell/shell.h"

namespace velkin {

Status emit_empty_event(Host& host, const std::string& name) {
  if (!valid_event_name(name)) return AppError::internal("invalid event name: " + name);
  return host.emit(name, Json::object());
}

void notify_tasks_changed(Host& host) {
  (void)emit_empty_event(host, "tasks://changed");
  auto sessions = host.state().get<Sessions>();
  auto db = host.state().get<Db>();
  auto clock = host.state().get<Clock>();
  if (!sessions || !db || !clock) return;
  // Sessions is locked before Db, as in run_session_change; taking them the other way round could
  // deadlock the two.
  auto s = sessions->lock();
  auto conn = db->lock();
  auto status = session_status(*s, *conn, clock->now_ms());
  if (status.ok() && status->session_id) {
    sync_shell(host, *status);
    (void)emit_session_snapshot(host, std::move(*status));
  }
  conn.unlock();
  s.unlock();
}

void announce_recurrence_change(Host& host) {
  notify_tasks_changed(host);
  // The change is committed and announced already; a failed second event is not worth an error.
  (void)emit_empty_event(host, "tasks://recurrence-changed");
}

}  // namespace velkin
