#pragma once

// Read-only views of focus sessions: the history, one session's detail, a task's time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "lib/json.h"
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

// Sessions with their task's title and their time inside segments (an open segment up
// to ?2 = now, never past the session's end). Every use appends its own WHERE clause.
extern const std::string_view SESSION_SELECT;
// Tasks with their planned minutes and all-time session time, every segment cut at
// ?1 = now. Every use appends its own condition.
extern const std::string_view TASK_STATS_SELECT;

Result<std::vector<SessionRow>> collect_session_rows(Connection& conn, std::string_view sql, const SqlParams& params);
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
Json task_stats_json(const TaskStats& t);
Json session_detail_json(const SessionDetail& d);

}  // namespace velkin
