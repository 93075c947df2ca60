#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/channel.h"
#include "lib/json.h"
#include "lib/locks.h"
#include "lib/result.h"

namespace velkin {

enum class SessionMode { Open = 0, Pomodoro = 1 };
std::string_view session_mode_text(SessionMode m);
std::optional<SessionMode> session_mode_from_text(std::string_view s);

// One `session` row as the program holds it.
struct SessionRecord {
  std::string id;
  std::string task_id;
  std::string mode;
  std::optional<int64_t> target_minutes;
  int64_t started_at = 0;
  std::optional<int64_t> ended_at;
  int64_t last_heartbeat = 0;
  std::optional<std::string> outcome;
  std::optional<std::string> handoff_note;
};

// The open session in memory.
struct ActiveSession {
  SessionRecord record;
  std::optional<int64_t> idle_started_at;
  SessionMode mode = SessionMode::Open;
  bool paused = false;
  bool launching = false;
  bool target_reached = false;
  bool idle_answered = false;
};

// At most one open focus session, behind its own mutex (second in the lock order), and
// the threads that sleep while none is open (the ticker, the tracker), roused when one opens.
class Sessions {
 public:
  Sessions() : active_(LockRank::Sessions, "Sessions") {}
  using Lock = Guarded<std::optional<ActiveSession>>::Guard;
  Lock lock() { return active_.lock(); }

  void wake_on_open(StopChannel::Waker waker) {
    std::lock_guard lock(wakers_mutex_);
    wakers_.push_back(std::move(waker));
  }
  // Called once a change has opened a session.
  void opened() {
    std::lock_guard lock(wakers_mutex_);
    for (const auto& w : wakers_) w.wake();
  }

 private:
  Guarded<std::optional<ActiveSession>> active_;
  std::mutex wakers_mutex_;
  std::vector<StopChannel::Waker> wakers_;
};

enum class SessionState { Idle = 0, Launching = 1, Running = 2, Paused = 3 };
std::string_view session_state_text(SessionState s);

struct SessionStatus {
  SessionState state = SessionState::Idle;
  std::optional<std::string> session_id;
  std::optional<std::string> task_id;
  std::optional<std::string> task_title;
  std::optional<std::string> task_next_step;
  std::optional<SessionMode> mode;
  std::optional<int64_t> started_at;
  std::optional<int64_t> target_ms;
  int64_t elapsed_ms = 0;
  bool target_reached = false;
  std::optional<int64_t> idle_started_at;
};

Json session_status_json(const SessionStatus& s);
std::string serialize_session_status(const SessionStatus& s);

// The caller holds Sessions and Db. With no session open it reads nothing.
Result<SessionStatus> session_status(const std::optional<ActiveSession>& active, Connection& conn, int64_t now);
Result<int64_t> session_elapsed_ms(Connection& conn, const std::string& session_id, int64_t now);
Status heartbeat_session(Connection& conn, const std::string& session_id, int64_t now);
Result<std::optional<SessionRecord>> open_session_row(Connection& conn);
Status insert_session(Connection& conn, const SessionRecord& r);
Status insert_segment(Connection& conn, const std::string& session_id, int64_t start);
Status close_open_segment(Connection& conn, const std::string& session_id, int64_t end);
Result<std::optional<int64_t>> open_segment_start(Connection& conn, const std::string& session_id);

// Empties Sessions when its session's row is no longer the open one, then answers the status.
class Clock;
Result<SessionStatus> reconcile_open_session(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock);

}  // namespace velkin
