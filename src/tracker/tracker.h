#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/locks.h"
#include "lib/result.h"

namespace velkin {

class Clock;
struct SessionStatus;

// One stretch of tracked time within a session: agreeing observations merged.
struct ActivitySpan {
  std::string id;
  std::optional<std::string> session_id;
  int64_t started_at = 0;
  int64_t ended_at = 0;
  std::optional<std::string> app_id;
  std::optional<std::string> app_name;
  std::optional<std::string> window_title;
  bool is_idle = false;
  std::optional<std::string> item_id;

  bool operator==(const ActivitySpan&) const = default;
};

struct TrackerContext {
  std::string session_id;
  std::string task_id;
  bool operator==(const TrackerContext&) const = default;
};

struct TrackerState {
  std::optional<TrackerContext> context;
  // The span the latest observations extend; written at every flush while it stays open.
  std::optional<ActivitySpan> open_span;
  // Closed and not yet written, in the order they closed.
  std::vector<ActivitySpan> pending_spans;
  std::optional<int64_t> last_sample_at;
  int64_t last_flush_at = 0;
};

// The activity tracker's state, behind its own mutex (after Db, before Launches).
class Tracker {
 public:
  Tracker() : state_(LockRank::Tracker, "Tracker") {}
  using Lock = Guarded<TrackerState>::Guard;
  Lock lock() { return state_.lock(); }

 private:
  Guarded<TrackerState> state_;
};

// Writes the pending spans and the open one in one transaction; with `close` the open
// span first ends now, or at the last observation when that is stale. The caller holds
// Db and Tracker.
Status flush_activity(TrackerState& t, Connection& conn, const Clock& clock, bool close);
// Switches the tracked session; a new context drops every unwritten span.
void set_tracker_context(TrackerState& t, const SessionStatus& status, const Clock& clock);
// Reads the open session and flushes the tracker when it tracks that session. The
// caller holds Db; Tracker is taken inside.
Status flush_open_session_activity(Connection& conn, const Clock& clock, Tracker& tracker);

}  // namespace velkin
