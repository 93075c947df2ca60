/*
 * Gives the suites short ways into a TestApp's sessions, tracker and fake desktop. A test starts a
 * session through the real command, sets the foreground window, and then runs tracker and ticker
 * passes by hand through a Stepper, which returns the events of each pass. Rows with chosen times
 * are inserted by SQL, past the commands, so they do not touch the session or tracker state in
 * memory.
 */
#pragma once

// Sessions through the commands, the tracker's and the ticker's passes by hand, and the
// scripted desktop, for the session, tracker and statistics suites.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/items_helpers.h"
#include "platform/fake/fake_platform.h"
#include "session/session.h"
#include "session/ticker.h"
#include "support/test_app.h"
#include "tasks/task_helpers.h"
#include "tracker/tracker.h"
#include "tracker/tracker_loop.h"

namespace velkin::testing {

// The cast is not checked at run time: the app's platform has to be the fake one.
inline FakeForeground& fake_foreground(TestApp& app) {
  return static_cast<FakeForeground&>(*app.platform().foreground);
}
inline FakeIdle& fake_idle(TestApp& app) { return static_cast<FakeIdle&>(*app.platform().idle); }

// Gives the shared state itself, for tests that write to it. Lock it for the shortest time, and
// let go before calling a command that locks it too.
inline Sessions& sessions_of(TestApp& app) { return *app.host().state().get<Sessions>(); }
inline Tracker& tracker_of(TestApp& app) { return *app.host().state().get<Tracker>(); }

// Returns a copy made under the lock, which is released on return. Changes to the copy do not
// reach the app, and the copy does not follow later commands.
inline std::optional<ActiveSession> active_session(TestApp& app) { return *sessions_of(app).lock(); }
inline TrackerState tracker_state(TestApp& app) { return *tracker_of(app).lock(); }

// Starts a session through session_start and waits for its launch to end; answers the
// start's status JSON. Events of the launch are left in the host.
inline Json start_session(TestApp& app, const std::string& task_id, const std::string& mode = "open",
                          Json target = nullptr) {
  Json args = {{"taskId", task_id}, {"mode", mode}};
  if (!target.is_null()) args["targetMinutes"] = target;
  auto r = app.call("session_start", args);
  // ASSERT cannot be used in a function that returns a value, so after a failed start the helper
  // still goes on and returns the error's JSON.
  EXPECT_TRUE(r.ok) << dump_json(r.value);
  app.settle();
  // Empties the host once the launch has ended, so that the caller's next events are its own.
  app.host().take_events();
  // Taken from the command's answer and not read again after settling, so its state is still
  // "launching".
  return r.value;
}

// The foreground window and its description, as the platform would give them.
inline void set_foreground(TestApp& app, const std::string& app_id, const std::string& title, uint32_t pid = 42,
                           uint64_t handle = 7, std::optional<DetectedTarget> detected = std::nullopt) {
  // Paths and names derive from the id: "ed" gives "/usr/bin/ed" and "ed app". The title goes into
  // both the window and its description.
  WindowInfo info;
  info.app_id = app_id;
  info.app_path = "/usr/bin/" + app_id;
  info.app_name = app_id + " app";
  info.title = title;
  info.detected = std::move(detected);
  fake_foreground(app).set(ForegroundWindow{title, handle, pid}, info);
}

// One tracker pass and one ticker pass by hand, with what they emitted.
struct Stepper {
  explicit Stepper(TestApp& a) : app(a) {}
  std::vector<RecordedEvent> track() {
    // Earlier events are dropped first, and the pump comes before the second take, so that
    // held-back events count towards this pass.
    app.host().take_events();
    tracker_step(app.host(), cache);
    app.host().pump();
    return app.host().take_events();
  }
  // since_start is handed over separately from the app's clock; advancing the clock does not
  // change it, so a test that needs a later schedule has to pass a larger value.
  std::vector<RecordedEvent> tick(std::chrono::nanoseconds since_start = std::chrono::seconds(1)) {
    app.host().take_events();
    ticker_step(app.host(), schedule, since_start);
    app.host().pump();
    return app.host().take_events();
  }
  TestApp& app;
  SampleCache cache;
  TickerSchedule schedule;
};

inline std::vector<std::string> names_of(const std::vector<RecordedEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.name);
  return out;
}

// A span row as stored.
inline void put_span(TestApp& app, const std::string& id, const std::string& session_id, int64_t start, int64_t end,
                     std::optional<std::string> app_id, std::optional<std::string> app_name = std::nullopt,
                     bool idle = false, std::optional<std::string> item_id = std::nullopt) {
  run_sql(app,
          "INSERT INTO activity_span (id, session_id, started_at, ended_at, app_id, app_name, window_title, is_idle,"
          " item_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, ?7, ?8)",
          {id, session_id, start, end, app_id, app_name, idle, item_id});
}

inline void put_session(TestApp& app, const std::string& id, const std::string& task_id, int64_t start,
                        std::optional<int64_t> end, const std::string& mode = "open",
                        std::optional<std::string> outcome = std::nullopt) {
  // An ended session without a given outcome counts as done, while an open one keeps a null
  // outcome.
  if (end && !outcome) outcome = "done";
  // ?4 is used four times: the start also serves as heartbeat, creation and update time. No
  // segment is written with the row; add one with put_segment where worked time matters.
  run_sql(app,
          "INSERT INTO session (id, task_id, mode, started_at, ended_at, last_heartbeat, outcome, created_at,"
          " updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?4, ?6, ?4, ?4)",
          {id, task_id, mode, start, end, outcome});
}

inline void put_segment(TestApp& app, const std::string& id, const std::string& session_id, int64_t start,
                        std::optional<int64_t> end) {
  // A missing end is stored as NULL and leaves the segment open. ?3, the start, also fills both
  // bookkeeping times.
  run_sql(app,
          "INSERT INTO session_segment (id, session_id, started_at, ended_at, created_at, updated_at)"
          " VALUES (?1, ?2, ?3, ?4, ?3, ?3)",
          {id, session_id, start, end});
}

}  // namespace velkin::testing
