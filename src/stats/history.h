#pragma once

// Read-only views of focus sessions: the history, one session's detail, a task's time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "lib/json.h"
#include "lib/json_text.h"
#include "lib/result.h"
#include "stats/timeline.h"

namespace velkin {

class Clock;
class Tracker;

// One session as the history lists it.
struct SessionRow {
  std::string id;
  std::string task_id;
  std::string task_title;
  std::string mode;
  std::optional<int64_t> target_minutes;
  int64_t started_at = 0;
  std::optional<int64_t> ended_at;
  std::optional<std::string> outcome;
  std::optional<std::string> handoff_note;
  int64_t active_ms = 0;

  bool operator==(const SessionRow&) const = default;
};

// A task's planned time against the time spent in its sessions.
struct TaskStats {
  std::string id;
  std::string title;
  std::optional<std::string> project_id;
  std::optional<int64_t> planned_minutes;
  int64_t actual_ms = 0;

  bool operator==(const TaskStats&) const = default;
};

struct SessionDetail {
  SessionRow session;
  ActivitySummary summary;
};

// Tasks with their planned minutes and all-time session time, every segment cut at
// ?1 = now. Every use appends its own condition.
extern const std::string_view TASK_STATS_SELECT;

// Sessions with their task's title and their time inside segments (an open segment up to
// now, never past the session's end), newest first. `where` is a condition on `s` with its
// own parameters; empty for every session. `sessions` names the table as `s`, with the index
// to read it by where the condition needs one.
Result<std::vector<SessionRow>> read_session_rows(Connection& conn, std::string_view where, const SqlParams& params,
                                                  int64_t now, std::string_view sessions = "session s");
Result<std::vector<TaskStats>> collect_task_stats(Connection& conn, std::string_view sql, const SqlParams& params);

// Every session of the task (of every task for none), newest first.
Result<std::vector<SessionRow>> list_sessions(Connection& conn, const Clock& clock,
                                              const std::optional<std::string>& task_id);
// The session with its task's activity timeline; the tracker writes what it holds for
// that session first. The caller holds Db; Tracker is taken for the flush only.
Result<SessionDetail> session_detail(Connection& conn, const Clock& clock, Tracker& tracker,
                                     const std::string& session_id);
// NotFound "task" for an unknown id.
Result<TaskStats> task_stats(Connection& conn, const Clock& clock, const std::string& task_id);

Json session_row_json(const SessionRow& r);
// The same texts as dump_json of session_row_json and of an array of them, written directly.
void write_session_row_json(JsonText& out, const SessionRow& r);
std::string session_rows_json_text(const std::vector<SessionRow>& rows);
Json task_stats_json(const TaskStats& t);
Json session_detail_json(const SessionDetail& d);

}  // namespace velkin
