/*
 * Reads sessions and tasks with their active time from the database and turns them into JSON.
 * read_session_rows is the core for sessions: list_sessions and session_detail call it with their
 * own filter, and it adds up the segments in memory. Task totals come from one SQL statement
 * instead, to which the caller adds its WHERE clause. What is still running counts up to now,
 * which each of these calls reads from the clock once, so that all its figures agree.
 */
#include "stats/history.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>

#include "lib/clock.h"
#include "lib/json_text.h"
#include "tracker/tracker.h"

namespace velkin {

// ?1 is now; added conditions start at ?2. A segment runs to its own end, else its session's, else
// now, and is cut at the session's end and at now. One open since 1000 in a session that ended at
// 5000 gives 4000 when now is 9000. collect_task_stats reads these columns by position.
const std::string_view TASK_STATS_SELECT =
    "SELECT t.id, t.title, t.planned_minutes,\n"
    "  COALESCE((SELECT SUM(MAX(0, MIN(COALESCE(g.ended_at, s.ended_at, ?1),\n"
    "  COALESCE(s.ended_at, ?1), ?1) - g.started_at))\n"
    "  FROM session s JOIN session_segment g ON g.session_id = s.id\n"
    "  WHERE s.task_id = t.id), 0)\n"
    "  , t.project_id FROM task t";

// where and sessions go into the SQL as text, so values belong in params. The same filter and
// params serve two queries, and the second has no task table, so where may name only the alias s,
// which sessions must supply.
Result<std::vector<SessionRow>> read_session_rows(Connection& conn, std::string_view where, const SqlParams& params,
                                                  int64_t now, std::string_view sessions) {
  // The title from an index that holds it, not from the task's whole row; the sessions in
  // the order of the table, sorted here, not each looked up from the index of their order.
  std::string sql =
      "SELECT s.id, s.task_id, t.title, s.mode, s.target_minutes,\n"
      "  s.started_at, s.ended_at, s.outcome, s.handoff_note\n"
      "  FROM ";
  sql += sessions;
  sql += " JOIN task t INDEXED BY idx_q_task_of ON t.id = s.task_id";
  if (!where.empty()) {
    sql += " WHERE ";
    sql += where;
  }
  VK_ASSIGN(auto rows, conn.query_all<SessionRow>(sql, params, [](const Row& r) {
    SessionRow s;
    s.id = r.text(0);
    s.task_id = r.text(1);
    s.task_title = r.text(2);
    s.mode = r.text(3);
    s.target_minutes = r.opt_i64(4);
    s.started_at = r.i64(5);
    s.ended_at = r.opt_i64(6);
    s.outcome = r.opt_text(7);
    s.handoff_note = r.opt_text(8);
    return s;
  }));
  if (rows.empty()) return rows;
  // Newest first, ties by id descending (ids compare by their bytes, as in SQL). Their
  // places are sorted and each row then moved once, not swapped about by the sort.
  std::vector<uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    const SessionRow& a = rows[x];
    const SessionRow& b = rows[y];
    if (a.started_at != b.started_at) return a.started_at > b.started_at;
    return a.id > b.id;
  });
  std::vector<SessionRow> sorted;
  sorted.reserve(rows.size());
  for (uint32_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
  // The segments in one pass, not a search per session: all of them when every session
  // is listed, else those of the chosen sessions.
  std::unordered_map<std::string_view, size_t> by_id;
  by_id.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) by_id.emplace(rows[i].id, i);
  std::string segment_sql = "SELECT g.session_id, g.started_at, g.ended_at FROM session_segment g";
  if (!where.empty()) {
    segment_sql += " WHERE g.session_id IN (SELECT s.id FROM ";
    segment_sql += sessions;
    segment_sql += " WHERE ";
    segment_sql += where;
    segment_sql += ")";
  }
  VK_TRY(conn.each(segment_sql, params, [&](const Row& r) {
    auto it = by_id.find(r.text_view(0));
    // With an empty where, the segments of all sessions are read, even of those that sessions or
    // the join left out.
    if (it == by_id.end()) return true;
    SessionRow& s = rows[it->second];
    const int64_t started = r.i64(1);
    const auto ended = r.opt_i64(2);
    // A segment ends at its own end, else its session's, else now; never past its session's end.
    const int64_t session_end = s.ended_at.value_or(now);
    const int64_t end = std::min(ended ? *ended : session_end, session_end);
    // A segment from 1000 to 7000 in a session that ended at 5000 adds 4000; one that starts after
    // that end adds 0, not a negative time.
    s.active_ms += std::max<int64_t>(0, end - started);
    return true;
  }));
  return rows;
}

Result<std::vector<TaskStats>> collect_task_stats(Connection& conn, std::string_view sql, const SqlParams& params) {
  return conn.query_all<TaskStats>(sql, params, [](const Row& r) {
    TaskStats t;
    t.id = r.text(0);
    t.title = r.text(1);
    t.planned_minutes = r.opt_i64(2);
    t.actual_ms = r.i64(3);
    t.project_id = r.opt_text(4);
    return t;
  });
}

Result<std::vector<SessionRow>> list_sessions(Connection& conn, const Clock& clock,
                                              const std::optional<std::string>& task_id) {
  int64_t now = clock.now_ms();
  if (!task_id) return read_session_rows(conn, "", {}, now);
  return read_session_rows(conn, "s.task_id = ?1", {*task_id}, now);
}

Result<SessionDetail> session_detail(Connection& conn, const Clock& clock, Tracker& tracker,
                                     const std::string& session_id) {
  {
    // The flush comes before the queries so that they see the spans it writes, and before now is
    // read so that now is not older than the flush. The tracker's lock is released before the
    // queries run.
    auto t = tracker.lock();
    // What the tracker holds for this session is shown too; its open span stays open.
    if (t->context && t->context->session_id == session_id) VK_TRY(flush_activity(*t, conn, clock, false));
  }
  int64_t now = clock.now_ms();
  VK_ASSIGN(auto rows, read_session_rows(conn, "s.id = ?1", {session_id}, now));
  if (rows.empty()) return AppError::not_found("session");
  VK_ASSIGN(auto spans, clip_activity_spans(conn, session_id, now, SpanFields::Timeline));
  SessionDetail d;
  // build_timeline takes the task id from d.session, so the row must be moved there first;
  // rows.front() is not to be read afterwards.
  d.session = std::move(rows.front());
  VK_ASSIGN(d.summary, build_timeline(conn, d.session.task_id, std::move(spans)));
  return d;
}

Result<TaskStats> task_stats(Connection& conn, const Clock& clock, const std::string& task_id) {
  int64_t now = clock.now_ms();
  std::string sql(TASK_STATS_SELECT);
  sql += " WHERE t.id = ?2";
  VK_ASSIGN(auto rows, collect_task_stats(conn, sql, {now, task_id}));
  // A task without sessions still gives a row, with actual_ms 0, so no row means that there is no
  // such task.
  if (rows.empty()) return AppError::not_found("task");
  return std::move(rows.front());
}

Json session_row_json(const SessionRow& r) {
  Json o = Json::object();
  o.get_ref<Json::object_t&>().reserve(10);
  o["id"] = r.id;
  o["task_id"] = r.task_id;
  o["task_title"] = r.task_title;
  o["mode"] = r.mode;
  o["target_minutes"] = json_opt(r.target_minutes);
  o["started_at"] = r.started_at;
  o["ended_at"] = json_opt(r.ended_at);
  o["outcome"] = json_opt(r.outcome);
  o["handoff_note"] = json_opt(r.handoff_note);
  o["active_ms"] = r.active_ms;
  return o;
}

// Commas and braces are part of the raw pieces, and no Json object is built. A member added here
// or in session_row_json needs the same place and the same null handling in the other.
void write_session_row_json(JsonText& out, const SessionRow& r) {
  // Member for member as session_row_json.
  out.raw("{\"id\":");
  out.string(r.id);
  out.raw(",\"task_id\":");
  out.string(r.task_id);
  out.raw(",\"task_title\":");
  out.string(r.task_title);
  out.raw(",\"mode\":");
  out.string(r.mode);
  out.raw(",\"target_minutes\":");
  out.integer_or_null(r.target_minutes);
  out.raw(",\"started_at\":");
  out.integer(r.started_at);
  out.raw(",\"ended_at\":");
  out.integer_or_null(r.ended_at);
  out.raw(",\"outcome\":");
  out.string_or_null(r.outcome);
  out.raw(",\"handoff_note\":");
  out.string_or_null(r.handoff_note);
  out.raw(",\"active_ms\":");
  out.integer(r.active_ms);
  out.put('}');
}

std::string session_rows_json_text(const std::vector<SessionRow>& rows) {
  return json_array_text(rows, 260, write_session_row_json);
}

Json task_stats_json(const TaskStats& t) {
  Json o = Json::object();
  o["id"] = t.id;
  o["title"] = t.title;
  o["project_id"] = json_opt(t.project_id);
  o["planned_minutes"] = json_opt(t.planned_minutes);
  o["actual_ms"] = t.actual_ms;
  return o;
}

Json session_detail_json(const SessionDetail& d) {
  Json o = Json::object();
  o["session"] = session_row_json(d.session);
  write_activity_summary(o, d.summary);
  return o;
}

}  // namespace velkin
