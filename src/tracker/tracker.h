#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/channel.h"
#include "lib/locks.h"
#include "lib/result.h"

namespace velkin {

class Clock;
class Host;
struct SessionStatus;

// One stretch of tracked time within a session.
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
};

struct TrackerContext {
  std::string session_id;
  std::string task_id;
  bool operator==(const TrackerContext&) const = default;
};

struct TrackerState {
  std::optional<TrackerContext> context;
  std::optional<ActivitySpan> open_span;
  std::vector<ActivitySpan> pending;
  bool has_observation = false;
  int64_t last_observation_at = 0;
  int64_t last_flush_at = 0;
  int64_t clock_started_at = 0;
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

// Writes the pending spans and the open one; the caller holds Db and Tracker.
Status flush_activity(TrackerState& t, Connection& conn, const Clock& clock, bool close);
// Switches the tracked session; a new context drops every unwritten span.
void set_tracker_context(TrackerState& t, const SessionStatus& status, const Clock& clock);
// Reads the open session and flushes the tracker when it tracks that session.
Status flush_open_session_activity(Connection& conn, const Clock& clock, Tracker& tracker);

// The tracker thread's body: one pass a second until told to stop.
void tracker_loop(Host& host, StopChannel::Receiver stop);
void tracker_step(Host& host);

}  // namespace velkin
