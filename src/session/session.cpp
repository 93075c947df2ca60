/*
 * Builds the status of the open session and reads and writes the session and session_segment rows
 * behind it. Elapsed time is not stored but summed from the segments, so inserting and closing
 * segments is what starts and stops the count. The writing functions begin no transaction, which
 * leaves it to the caller to group those that must succeed together.
 */
#include "session/session.h"

#include "lib/clock.h"
#include "lib/ulid.h"
#include "tasks/task_store.h"

namespace velkin {

std::string_view session_mode_text(SessionMode m) { return m == SessionMode::Open ? "open" : "pomodoro"; }

std::optional<SessionMode> session_mode_from_text(std::string_view s) {
  if (s == "open") return SessionMode::Open;
  if (s == "pomodoro") return SessionMode::Pomodoro;
  return std::nullopt;
}

std::string_view session_state_text(SessionState s) {
  switch (s) {
    case SessionState::Idle: return "idle";
    case SessionState::Launching: return "launching";
    case SessionState::Running: return "running";
    case SessionState::Paused: return "paused";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "idle";
}

Json session_status_json(const SessionStatus& s) {
  Json j = Json::object();
  j["state"] = std::string(session_state_text(s.state));
  j["session_id"] = json_opt(s.session_id);
  j["task_id"] = json_opt(s.task_id);
  j["task_title"] = json_opt(s.task_title);
  j["task_next_step"] = json_opt(s.task_next_step);
  j["mode"] = s.mode ? Json(std::string(session_mode_text(*s.mode))) : Json(nullptr);
  j["started_at"] = json_opt(s.started_at);
  j["target_ms"] = json_opt(s.target_ms);
  j["elapsed_ms"] = s.elapsed_ms;
  j["target_reached"] = s.target_reached;
  j["idle_started_at"] = json_opt(s.idle_started_at);
  return j;
}

std::string serialize_session_status(const SessionStatus& s) { return dump_json(session_status_json(s)); }

Result<SessionStatus> session_status(const std::optional<ActiveSession>& active, Connection& conn, int64_t now) {
  SessionStatus st;
  if (!active) return st;
  const auto& a = *active;
  VK_ASSIGN(auto task, get_task(conn, a.record.task_id));
  // A session whose task row is gone is still reported, with its task id but without title and
  // next step.
  if (task) {
    st.task_title = task->title;
    st.task_next_step = task->next_step;
  }
  VK_ASSIGN(st.elapsed_ms, session_elapsed_ms(conn, a.record.id, now));
  // Paused wins over launching: with both flags set the answer is Paused.
  st.state = a.paused ? SessionState::Paused : a.launching ? SessionState::Launching : SessionState::Running;
  st.session_id = a.record.id;
  st.task_id = a.record.task_id;
  st.mode = a.mode;
  st.started_at = a.record.started_at;
  // A target of 25 minutes becomes 1500000; without a target the field stays unset.
  if (a.record.target_minutes) st.target_ms = *a.record.target_minutes * 60000;
  st.target_reached = a.target_reached;
  st.idle_started_at = a.idle_started_at;
  return st;
}

// An open segment counts up to `now`: segments 1000 to 4000 and 6000 to open, asked at 7500, give
// 3000 + 1500 = 4500. The inner MAX keeps a segment that starts after `now` from subtracting time,
// and the outer COALESCE gives 0 when there are no segments.
Result<int64_t> session_elapsed_ms(Connection& conn, const std::string& session_id, int64_t now) {
  return conn.query_i64(
      "SELECT COALESCE(SUM(MAX(0, COALESCE(ended_at, ?2) - started_at)), 0)"
      " FROM session_segment WHERE session_id = ?1",
      {session_id, now});
}

Status heartbeat_session(Connection& conn, const std::string& session_id, int64_t now) {
  // The filter on ended_at leaves the final heartbeat of an ended session untouched.
  VK_TRY(conn.execute("UPDATE session SET last_heartbeat = ?2, updated_at = ?2 WHERE id = ?1 AND ended_at IS NULL",
                      {session_id, now}));
  return {};
}

Result<std::optional<SessionRecord>> open_session_row(Connection& conn) {
  // With no ORDER BY, the result is well defined only while at most one row is open; open_session
  // checks for an open row before it inserts one.
  return conn.query_optional<SessionRecord>(
      "SELECT id, task_id, mode, target_minutes, started_at, ended_at, last_heartbeat, outcome, handoff_note"
      " FROM session WHERE ended_at IS NULL LIMIT 1",
      {}, [](const Row& r) {
        SessionRecord s;
        s.id = r.text(0);
        s.task_id = r.text(1);
        s.mode = r.text(2);
        s.target_minutes = r.opt_i64(3);
        s.started_at = r.i64(4);
        s.ended_at = r.opt_i64(5);
        s.last_heartbeat = r.i64(6);
        s.outcome = r.opt_text(7);
        s.handoff_note = r.opt_text(8);
        return s;
      });
}

// The start time fills the heartbeat, created and updated columns too; the record's own
// last_heartbeat and its closing fields are not written.
Status insert_session(Connection& conn, const SessionRecord& r) {
  VK_TRY(conn.execute(
      "INSERT INTO session (id, task_id, mode, target_minutes, started_at, last_heartbeat, created_at, updated_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?5, ?5)",
      {r.id, r.task_id, r.mode, r.target_minutes, r.started_at}));
  return {};
}

Status close_open_segment(Connection& conn, const std::string& session_id, int64_t end) {
  // updated_at takes `end` as well, which can lie before the present when an idle stretch is cut
  // off.
  VK_TRY(conn.execute("UPDATE session_segment SET ended_at = ?2, updated_at = ?2 WHERE session_id = ?1 AND ended_at IS NULL",
                      {session_id, end}));
  return {};
}

// The join means that a segment whose session row is missing yields nothing.
Result<std::optional<int64_t>> open_segment_start(Connection& conn, const std::string& session_id) {
  return conn.query_optional<int64_t>(
      "SELECT g.started_at FROM session_segment g JOIN session s ON s.id = g.session_id"
      " WHERE g.session_id = ?1 AND g.ended_at IS NULL",
      {session_id}, [](const Row& r) { return r.i64(0); });
}

// The table decides over memory, but in one direction only: a stale session is dropped, while an
// open row that memory does not hold is not taken up.
Result<SessionStatus> reconcile_open_session(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock) {
  if (active) {
    VK_ASSIGN(auto row, open_session_row(conn));
    if (!row || row->id != active->record.id) active.reset();
  }
  return session_status(active, conn, clock.now_ms());
}


// Any earlier segment must be closed first, since two open ones would both run up to `now` and
// count the same time twice.
Status insert_segment(Connection& conn, const std::string& session_id, int64_t start) {
  VK_TRY(conn.execute(
      "INSERT INTO session_segment (id, session_id, started_at, created_at, updated_at) VALUES (?1, ?2, ?3, ?3, ?3)",
      {new_ulid(start), session_id, start}));
  return {};
}

}  // namespace velkin
