/*
 * Runs the workspace launch without holding a lock, then applies its result under the session and
 * database locks. Control ends early when the session has changed or its status can't be read.
 * Otherwise the outcome is recorded and announced, or its error printed, and both paths finish by
 * refreshing the shell and the page.
 */
#include "session/session_launch.h"

#include <cstdio>

#include "db/db.h"
#include "launcher/launch.h"
#include "launcher/launches.h"
#include "lib/clock.h"
#include "session/session.h"
#include "shell/shell.h"

namespace velkin {

namespace {

void diag_completion(const std::string& text) {
  std::fprintf(stderr, "session launch completion: %s\n", text.c_str());
}

}  // namespace

void session_launch_task(Host& host, const std::string& session_id, const std::string& task_id,
                         std::vector<WorkspaceItem> entries, std::shared_ptr<Launcher> launcher,
                         std::shared_ptr<WindowLister> lister) {
  // Done before the locks below are taken, so a slow launch does not hold up the ticker, which
  // needs both each pass.
  auto outcome = run_blocking([&] { return launch_items(*launcher, *lister, entries); });

  auto& reg = host.state();
  auto sessions = reg.get<Sessions>();
  auto db = reg.get<Db>();
  auto clock = reg.get<Clock>();
  auto launches = reg.get<Launches>();
  if (!sessions || !db || !clock || !launches) return;

  // Sessions before Db, the order ticker_step uses too; the reverse could deadlock with it. This
  // lock stays held through the emits below, while the database is released early.
  auto s = sessions->lock();
  auto conn = db->lock();
  if (!*s || (*s)->record.id != session_id) return;  // stopped or replaced meanwhile
  (*s)->launching = false;
  auto status = session_status(*s, *conn, clock->now_ms());
  conn.unlock();
  if (!status) {
    diag_completion(display_app_error(status.error()));
    return;
  }
  if (!outcome) {
    // Nothing to announce, but the session must not stay "launching" for good.
    diag_completion(display_app_error(outcome.error()));
  } else {
    LaunchRecord record = record_launch(*launches, *clock, task_id, std::nullopt, session_id, std::move(*outcome));
    (void)host.emit("session://launch", serialize_launch_record(record));
  }
  sync_shell(host, *status);
  (void)emit_session_state(host, *status);
}

}  // namespace velkin
