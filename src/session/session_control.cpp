/*
 * Carries out changes to the open session in the tables and in memory, and passes the outcome to
 * the tracker, the shell and the pages. run_session_change takes the locks and calls a step
 * function; the steps further down work on the session and connection they are given and lock
 * nothing themselves. A step checks its preconditions first, and where it writes rows it alters
 * memory only after the writes succeed, so a failed write leaves the session in memory as it was.
 */
#include "session/session_control.h"

#include <algorithm>

#include "db/db.h"
#include "host/host.h"
#include "launcher/launches.h"
#include "lib/clock.h"
#include "lib/ulid.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "tasks/task_store.h"
#include "tracker/tracker.h"

namespace velkin {

std::string_view session_outcome_text(SessionOutcome o) {
  switch (o) {
    case SessionOutcome::Done: return "done";
    case SessionOutcome::Paused: return "paused";
    case SessionOutcome::Abandoned: return "abandoned";
  }
  return "abandoned";
}

std::optional<SessionOutcome> session_outcome_from_text(std::string_view s) {
  if (s == "done") return SessionOutcome::Done;
  if (s == "paused") return SessionOutcome::Paused;
  if (s == "abandoned") return SessionOutcome::Abandoned;
  return std::nullopt;
}

std::optional<IdleAction> idle_action_from_text(std::string_view s) {
  if (s == "keep") return IdleAction::Keep;
  if (s == "pause_from_idle") return IdleAction::PauseFromIdle;
  return std::nullopt;
}

Result<SessionStatus> run_session_change(Host& host, const SessionChange& change) {
  auto& reg = host.state();
  auto sessions = reg.get<Sessions>();
  auto db = reg.get<Db>();
  auto clock = reg.get<Clock>();
  auto tracker = reg.get<Tracker>();
  auto launches = reg.get<Launches>();
  if (!sessions || !db || !clock || !tracker || !launches) return AppError::internal("state not managed: session");

  auto s = sessions->lock();
  // Remembered so that the sleeping threads are woken only when a session goes from none to open,
  // not on a pause or resume.
  const bool was_open = s->has_value();
  // The lambda bounds the Db and Tracker locks: an early return on error leaves only the lambda,
  // releasing both, while Sessions stays held by the function.
  auto status = [&]() -> Result<SessionStatus> {
    auto conn = db->lock();
    auto t = tracker->lock();
    // Written before the change, so nothing recorded so far is lost to a new context.
    VK_TRY(flush_activity(*t, *conn, *clock, true));
    VK_ASSIGN(SessionStatus st, change(*s, *conn));
    // Done while Tracker is still locked, so no activity can be recorded under the old context
    // once the change is in place.
    set_tracker_context(*t, st, *clock);
    return st;
  }();
  if (!status) return status;
  // Still under Sessions, so a newer change cannot overtake this one in the shell or the page.
  keep_session_launches(*launches, status->session_id);
  sync_shell(host, *status);
  (void)emit_session_state(host, *status);
  if (!was_open && s->has_value()) sessions->opened();
  return status;
}

namespace {

constexpr int64_t kMinuteMs = 60000;

// The given length comes first, then the stored setting, then 25: with 50 stored, a given 30
// yields 30 and no given value yields 50.
Result<std::optional<int64_t>> pomodoro_target(Connection& conn, SessionMode mode, std::optional<int64_t> given) {
  if (mode == SessionMode::Open) {
    if (given) return AppError::invalid("open sessions have no target");
    return std::optional<int64_t>();
  }
  int64_t minutes = 25;
  if (given) {
    minutes = *given;
  } else {
    VK_ASSIGN(auto stored, get_setting_integer(conn, "session.pomodoro_minutes"));
    if (stored) minutes = *stored;
  }
  // Checked after the choice, so a stored setting of 200 is refused just like a given one.
  if (minutes < 1 || minutes > 180) return AppError::invalid("pomodoro length must be 1\u2013180 minutes");
  return std::optional<int64_t>(minutes);
}

// target_minutes x 60000 without overflow; a target never set counts as 0.
int64_t target_ms_of(const SessionRecord& r) {
  int64_t m = r.target_minutes.value_or(0);
  // Comparing with the divided limit avoids the multiplication itself, since signed overflow is
  // undefined in C++.
  if (m > INT64_MAX / kMinuteMs) return INT64_MAX;
  if (m < INT64_MIN / kMinuteMs) return INT64_MIN;
  return m * kMinuteMs;
}

}  // namespace

Result<SessionStatus> open_session(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock,
                                   const std::string& task_id, SessionMode mode,
                                   std::optional<int64_t> target_minutes) {
  if (active) return AppError::invalid("a session is already open");
  // The table is asked as well as memory, because a row can be open there that memory does not
  // hold.
  VK_ASSIGN(auto open_row, open_session_row(conn));
  if (open_row) return AppError::invalid("a session is already open");
  VK_ASSIGN(auto task, get_task(conn, task_id));
  if (!task) return AppError::not_found("task");
  // Settled before the transaction begins, so a refused length writes nothing.
  VK_ASSIGN(auto target, pomodoro_target(conn, mode, target_minutes));

  // One reading of the clock serves the id, the session row and the first segment, so the elapsed
  // time starts exactly at started_at.
  int64_t now = clock.now_ms();
  SessionRecord record;
  record.id = new_ulid(now);
  record.task_id = task_id;
  record.mode = std::string(session_mode_text(mode));
  record.target_minutes = target;
  record.started_at = now;
  record.last_heartbeat = now;
  {
    // The two rows belong together: a session without a segment would stay at an elapsed time of
    // 0.
    VK_ASSIGN(auto tx, Transaction::begin(conn));
    VK_TRY(insert_session(conn, record));
    VK_TRY(insert_segment(conn, record.id, now));
    VK_TRY(tx.commit());
  }

  ActiveSession a;
  a.record = std::move(record);
  a.mode = mode;
  active = std::move(a);
  // Proves the status can be built before the session is shown as launching.
  VK_TRY(session_status(active, conn, now));
  // If the status above fails, the call returns an error with the session already committed and
  // active, and this flag still false.
  active->launching = true;
  return session_status(active, conn, clock.now_ms());
}

Result<SessionStatus> stop_session(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock,
                                   SessionOutcome outcome, const std::optional<std::string>& note) {
  if (!active) return AppError::invalid("no session is open");
  int64_t now = clock.now_ms();
  // A reference into `active`, so the reset below must come after its last use.
  const SessionRecord& r = active->record;
  {
    VK_ASSIGN(auto tx, Transaction::begin(conn));
    VK_TRY(close_open_segment(conn, r.id, now));
    VK_TRY(conn.execute(
        "UPDATE session SET ended_at = ?2, outcome = ?3, handoff_note = ?4,\n"
        "  last_heartbeat = ?2, updated_at = ?2 WHERE id = ?1",
        {r.id, now, std::string(session_outcome_text(outcome)), note}));
    VK_ASSIGN(auto task, get_task(conn, r.task_id));
    // A task that no longer exists does not keep the session from ending.
    if (task) {
      // The note exactly as sent: none clears the next step, an empty text stays empty.
      task->next_step = note;
      task->updated_at = now;
      if (outcome == SessionOutcome::Done && task->status == "todo") {
        task->status = "done";
        task->completed_at = now;
      }
      VK_TRY(update_task_row(conn, *task));
    }
    VK_TRY(tx.commit());
  }
  active.reset();
  return session_status(active, conn, now);
}

Result<SessionStatus> set_session_paused(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock,
                                         bool paused) {
  if (!active) return AppError::invalid("no session is open");
  // Asking for the current state is an error, which also stops a second resume from inserting
  // another open segment and doubling the count.
  if (active->paused == paused) return AppError::invalid("session is already in that state");
  int64_t now = clock.now_ms();
  const std::string& id = active->record.id;
  {
    VK_ASSIGN(auto tx, Transaction::begin(conn));
    if (paused) VK_TRY(close_open_segment(conn, id, now));
    else VK_TRY(insert_segment(conn, id, now));
    VK_TRY(heartbeat_session(conn, id, now));
    VK_TRY(tx.commit());
  }
  active->record.last_heartbeat = now;
  active->paused = paused;
  // Forgetting the idle start makes a prompt that is still on screen stale, so answer_idle_prompt
  // will refuse it.
  active->idle_started_at.reset();
  active->idle_answered = false;
  return session_status(active, conn, now);
}

Result<SessionStatus> keep_session_going(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock) {
  if (!active) return AppError::invalid("no session is open");
  int64_t now = clock.now_ms();
  const std::string& id = active->record.id;
  VK_ASSIGN(int64_t elapsed, session_elapsed_ms(conn, id, now));
  // Measured from the segments, not taken from target_reached: for 25 minutes, 1499999 ms is
  // refused and 1500000 ms is accepted.
  if (active->mode != SessionMode::Pomodoro || elapsed < target_ms_of(active->record)) {
    return AppError::invalid("the pomodoro target has not been reached");
  }
  VK_TRY(conn.execute(
      "UPDATE session SET mode = 'open', target_minutes = NULL, last_heartbeat = ?2, updated_at = ?2\n"
      "  WHERE id = ?1 AND ended_at IS NULL",
      {id, now}));
  // The mode is held twice, as an enum and as the record's text, and both must follow the row.
  active->mode = SessionMode::Open;
  active->record.mode = "open";
  active->record.target_minutes.reset();
  active->record.last_heartbeat = now;
  active->target_reached = false;
  return session_status(active, conn, now);
}

Result<SessionStatus> answer_idle_prompt(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock,
                                         const std::string& session_id, int64_t idle_started_at, IdleAction action) {
  // The idle start identifies the prompt: an answer to an earlier idle stretch carries a different
  // value and is turned away, even within the same session.
  if (!active || active->record.id != session_id || active->paused || active->launching || !active->idle_started_at ||
      *active->idle_started_at != idle_started_at) {
    return AppError::invalid("the idle prompt is no longer current");
  }
  int64_t now = clock.now_ms();
  // Keeping writes no rows, so the idle time stays in the open segment and counts as session time.
  if (action == IdleAction::Keep) {
    active->idle_started_at.reset();
    active->idle_answered = true;
    return session_status(active, conn, now);
  }

  const std::string& id = active->record.id;
  int64_t elapsed = 0;
  {
    VK_ASSIGN(auto tx, Transaction::begin(conn));
    VK_ASSIGN(auto segment_start, open_segment_start(conn, id));
    if (!segment_start) return AppError::invalid("no active segment");
    // The idle start, but not before the segment began and not after now.
    int64_t end = std::min(std::max(now, *segment_start), std::max(idle_started_at, *segment_start));
    // With a segment from 1000, idle from 4000 and now 9000, `end` is 4000; idle from 500 gives
    // 1000, and a clock set back to 3000 gives 3000.
    VK_TRY(close_open_segment(conn, id, end));
    VK_TRY(heartbeat_session(conn, id, now));
    // Read after the segment is closed, so the idle stretch is no longer part of the sum.
    VK_ASSIGN(elapsed, session_elapsed_ms(conn, id, now));
    VK_TRY(tx.commit());
  }
  active->record.last_heartbeat = now;
  active->paused = true;
  // Cutting off idle time can undo a reached target: 26 minutes less 3 idle leaves 1380000 ms,
  // below the 1500000 of a 25-minute target, so the flag is cleared.
  if (active->record.target_minutes && elapsed < target_ms_of(active->record)) active->target_reached = false;
  active->idle_started_at.reset();
  active->idle_answered = true;
  return session_status(active, conn, now);
}

}  // namespace velkin
