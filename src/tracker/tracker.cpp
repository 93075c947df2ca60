#include "tracker/tracker.h"

#include "lib/clock.h"
#include "session/session.h"

namespace velkin {

namespace {

// An item deleted after a span took it in would make the row refuse the reference on
// every retry and keep the whole session's activity from being written. Such a span
// is written without its item, as the reference's own ON DELETE SET NULL would have
// left a row written before the deletion.
constexpr const char* kUpsertSpan =
    "INSERT INTO activity_span (id, session_id, started_at, ended_at, app_id, app_name,\n"
    "  window_title, is_idle, item_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8,\n"
    "  (SELECT i.id FROM item i WHERE i.id = ?9))\n"
    "  ON CONFLICT(id) DO UPDATE SET ended_at = excluded.ended_at,\n"
    "  item_id = excluded.item_id";

}  // namespace

Status flush_activity(TrackerState& t, Connection& conn, const Clock& clock, bool close) {
  int64_t now = clock.now_ms();
  if (close && t.last_sample_at && t.open_span) {
    int64_t last = *t.last_sample_at;
    // A stale last observation (or a clock that went back) ends the span where it was last seen.
    bool fresh = now >= last && now - last <= 3000;
    t.open_span->ended_at = fresh ? now : last;
  }
  if (!t.pending_spans.empty() || t.open_span) {
    VK_ASSIGN(auto tx, Transaction::begin(conn));
    auto write = [&](const ActivitySpan& s) -> Status {
      VK_TRY(conn.execute(kUpsertSpan, {s.id, s.session_id, s.started_at, s.ended_at, s.app_id, s.app_name,
                                        s.window_title, s.is_idle, s.item_id}));
      return {};
    };
    for (const auto& s : t.pending_spans) VK_TRY(write(s));
    if (t.open_span) VK_TRY(write(*t.open_span));
    VK_TRY(tx.commit());
  }
  t.pending_spans.clear();
  t.last_flush_at = now;
  return {};
}

void set_tracker_context(TrackerState& t, const SessionStatus& status, const Clock& clock) {
  std::optional<TrackerContext> next;
  if (status.session_id && status.task_id) next = TrackerContext{*status.session_id, *status.task_id};
  if (next == t.context) return;
  t.context = std::move(next);
  t.open_span.reset();
  t.pending_spans.clear();
  t.last_sample_at.reset();
  t.last_flush_at = clock.now_ms();
}

Status flush_open_session_activity(Connection& conn, const Clock& clock, Tracker& tracker) {
  VK_ASSIGN(auto row, open_session_row(conn));
  if (!row) return {};
  auto t = tracker.lock();
  if (t->context && t->context->session_id == row->id) return flush_activity(*t, conn, clock, false);
  return {};
}

}  // namespace velkin
