#pragma once

// The changes of the one open focus session: start, stop, pause and resume, keeping a
// pomodoro going, the idle answer, and the frame every such change runs in.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "lib/result.h"
#include "session/session.h"

namespace velkin {

class Clock;
class Host;
class Db;

enum class SessionOutcome { Done = 0, Paused = 1, Abandoned = 2 };
std::string_view session_outcome_text(SessionOutcome o);
std::optional<SessionOutcome> session_outcome_from_text(std::string_view s);

enum class IdleAction { Keep = 0, PauseFromIdle = 1 };
std::optional<IdleAction> idle_action_from_text(std::string_view s);

// The step of a session change that runs with Sessions, Db and Tracker held, after the
// closing flush: it changes the session and answers the new status.
using SessionChange = std::function<Result<SessionStatus>(std::optional<ActiveSession>&, Connection&)>;

// Locks Sessions, Db, Tracker; flushes the activity with closing; runs the change; gives
// the tracker the new status; releases Tracker and Db; then, still holding Sessions,
// drops the launches of other sessions, refreshes the shell and emits "session://state".
// A failure anywhere before answers the error after every lock is released, with no event.
Result<SessionStatus> run_session_change(Host& host, const SessionChange& change);

// Opens a session on the task (the caller has checked that the task exists) and marks it
// launching: "a session is already open", the pomodoro target rules, then the rows in one
// transaction. Answers the "launching" status.
Result<SessionStatus> open_session(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock,
                                   const std::string& task_id, SessionMode mode,
                                   std::optional<int64_t> target_minutes);

// Ends the open session with the outcome; the note becomes the task's next step, and
// done completes an open task. Empties Sessions and answers the idle status.
Result<SessionStatus> stop_session(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock,
                                   SessionOutcome outcome, const std::optional<std::string>& note);

// Pausing closes the open segment, resuming opens a new one; both write the heartbeat.
Result<SessionStatus> set_session_paused(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock,
                                         bool paused);

// Turns a pomodoro whose target is reached into an open-ended session.
Result<SessionStatus> keep_session_going(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock);

// Answers the idle prompt that showed this session and idle start: keep running, or
// pause with the segment ended where the idle stretch began.
Result<SessionStatus> answer_idle_prompt(std::optional<ActiveSession>& active, Connection& conn, const Clock& clock,
                                         const std::string& session_id, int64_t idle_started_at, IdleAction action);

}  // namespace velkin
