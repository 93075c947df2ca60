#include "tracker/tracker.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "host/host.h"
#include "lib/clock.h"
#include "session/session.h"

namespace velkin {

Status flush_activity(TrackerState& t, Connection& conn, const Clock& clock, bool close) {
  int64_t now = clock.now_ms();
  if (close && t.has_observation && t.open_span) {
    int64_t age = now - t.last_observation_at;
    t.open_span->ended_at = (age >= 0 && age <= 3000) ? now : t.last_observation_at;
  }
  std::vector<ActivitySpan> spans = t.pending;
  if (t.open_span) spans.push_back(*t.open_span);
  if (spans.empty()) {
    t.last_flush_at = now;
    return {};
  }
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  for (const auto& s : spans) {
    VK_TRY(conn.execute(
        "INSERT INTO activity_span (id, session_id, started_at, ended_at, app_id, app_name, window_title, is_idle, item_id)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"
        " ON CONFLICT(id) DO UPDATE SET ended_at = excluded.ended_at, item_id = excluded.item_id",
        {s.id, s.session_id, s.started_at, s.ended_at, s.app_id, s.app_name, s.window_title, s.is_idle, s.item_id}));
  }
  VK_TRY(tx.commit());
  t.pending.clear();
  t.last_flush_at = now;
  return {};
}

void set_tracker_context(TrackerState& t, const SessionStatus& status, const Clock& clock) {
  std::optional<TrackerContext> next;
  if (status.session_id && status.task_id) next = TrackerContext{*status.session_id, *status.task_id};
  if (next == t.context) return;
  t.context = std::move(next);
  t.open_span.reset();
  t.pending.clear();
  t.has_observation = false;
  t.clock_started_at = clock.now_ms();
}

Status flush_open_session_activity(Connection& conn, const Clock& clock, Tracker& tracker) {
  VK_ASSIGN(auto row, open_session_row(conn));
  if (!row) return {};
  auto t = tracker.lock();
  if (t->context && t->context->session_id == row->id) return flush_activity(*t, conn, clock, false);
  return {};
}

void tracker_step(Host&) {
  // Sampling starts with the focus-session subsystem; with no session there is nothing to observe.
}

void tracker_loop(Host& host, StopChannel::Receiver stop) {
  for (;;) {
    try {
      tracker_step(host);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "activity tracker: %s\n", e.what());
    }
    if (stop.recv_timeout(std::chrono::seconds(1)) != StopChannel::RecvStatus::Timeout) return;
  }
}

}  // namespace velkin
