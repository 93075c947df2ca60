#pragma once

// The activity tracker thread: once a second, while a session is open, the idle time
// and the foreground window become an observation that extends or closes the open span.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "items/item.h"
#include "lib/channel.h"
#include "platform/platform.h"
#include "tracker/tracker.h"

namespace velkin {

class Host;

// One observation.
struct ActivitySample {
  std::optional<std::string> app_id;
  std::optional<std::string> app_name;
  std::optional<std::string> window_title;
  std::optional<std::string> item_id;
  bool is_idle = false;

  bool operator==(const ActivitySample&) const = default;
};

// What a tick observes for, read under Db and Tracker.
struct TrackerPlan {
  std::string session_id;
  std::string task_id;
  std::vector<Item> entries;  // the task's enabled workspace entries, in order
  bool window_titles = false;
  uint64_t idle_threshold_ms = 0;

  bool operator==(const TrackerPlan&) const = default;
};

// The sample of the last tick that described a window, kept so an unchanged window
// under an unchanged plan is not described again.
struct SampleCache {
  std::optional<TrackerPlan> plan;
  std::optional<ForegroundWindow> window;
  ActivitySample sample;
};

// What phase 2 saw: the sample, the idle time and when it looked.
struct Observation {
  ActivitySample sample;
  std::optional<uint64_t> idle_ms;
  int64_t now = 0;
};

// Phase 1: the plan of the tracker's context; none when there is no context or the
// context's task is gone. The caller holds Db and Tracker.
Result<std::optional<TrackerPlan>> plan_tracker_tick(Connection& conn, const TrackerState& t);

// Phase 2, without locks: asks the platform and builds the sample.
Observation observe_desktop(const TrackerPlan& plan, const Clock& clock, Idle& idle, Foreground& foreground,
                            Launcher& launcher, SampleCache& cache);

// Phase 3: the sample extends the open span or closes it and opens a new one at the
// record time. The caller holds Tracker and has checked the context.
void record_sample(TrackerState& t, const std::string& session_id, const ActivitySample& sample, int64_t record_time);

// The deadline after a tick: a second on, or a second from now when the tick ran past it,
// so a slow tick delays the following ones instead of causing a burst.
std::chrono::steady_clock::time_point next_tracker_deadline(std::chrono::steady_clock::time_point deadline,
                                                            std::chrono::steady_clock::time_point now);

// One tick: plan, observe, record, flush every 15 s, and the idle prompt. True while the
// tracker follows a session (it has a context).
bool tracker_step(Host& host, SampleCache& cache);
// The thread's body: a tick each second on a deadline while the tracker follows a session;
// without one it sleeps until a session opens (a wake on the stop receiver,
// Sessions::opened). Runs until told to stop.
void tracker_loop(Host& host, StopChannel::Receiver stop);

}  // namespace velkin
