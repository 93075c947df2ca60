#include "stats/history.h"

#include <string>

#include "lib/clock.h"
#include "tracker/tracker.h"

namespace velkin {

const std::string_view SESSION_SELECT =
    "SELECT s.id, s.task_id, t.title, s.mode, s.target_minutes,\n"
    "  s.started_at, s.ended_at, s.outcome, s.handoff_note,\n"
    "  COALESCE((SELECT SUM(MAX(0, MIN(COALESCE(g.ended_at, s.ended_at, ?2),\n"
    "  COALESCE(s.ended_at, ?2)) - g.started_at)) FROM session_segment g WHERE g.session_id = s.id), 0)\n"
    "  FROM session s JOIN task t ON t.id = s.task_id";

const std::string_view TASK_STATS_SELECT =
    "SELECT t.id, t.title, t.planned_minutes,\n"
    "  COALESCE((SELECT SUM(MAX(0, MIN(COALESCE(g.ended_at, s.ended_at, ?1),\n"
    "  COALESCE(s.ended_at, ?1), ?1) - g.started_at))\n"
    "  FROM session s JOIN session_segment g ON g.session_id = s.id\n"
    "  WHERE s.task_id = t.id), 0)\n"
    "  , t.project_id FROM task t";

Result<std::vector<SessionRow>> collect_session_rows(Connection& conn, std::string_view sql, const SqlParams& params) {
  return conn.query_all<SessionRow>(sql, params, [](const Row& r) {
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
    s.active_ms = r.i64(9);
    return s;
  });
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
  std::string sql(SESSION_SELECT);
  sql += " WHERE (?1 IS NULL OR s.task_id = ?1)\nORDER BY s.started_at DESC, s.id DESC";
  return collect_session_rows(conn, sql, {task_id, now});
}

Result<SessionDetail> session_detail(Connection& conn, const Clock& clock, Tracker& tracker,
                                     const std::string& session_id) {
  {
    auto t = tracker.lock();
    // What the tracker holds for this session is shown too; its open span stays open.
    if (t->context && t->context->session_id == session_id) VK_TRY(flush_activity(*t, conn, clock, false));
  }
  int64_t now = clock.now_ms();
  std::string sql(SESSION_SELECT);
  sql += " WHERE s.id = ?1";
  VK_ASSIGN(auto rows, collect_session_rows(conn, sql, {session_id, now}));
  if (rows.empty()) return AppError::not_found("session");
  VK_ASSIGN(auto spans, clip_activity_spans(conn, session_id, now));
  SessionDetail d;
  d.session = std::move(rows.front());
  VK_ASSIGN(d.summary, build_timeline(conn, d.session.task_id, std::move(spans)));
  return d;
}

Result<TaskStats> task_stats(Connection& conn, const Clock& clock, const std::string& task_id) {
  int64_t now = clock.now_ms();
  std::string sql(TASK_STATS_SELECT);
  sql += " WHERE t.id = ?2";
  VK_ASSIGN(auto rows, collect_task_stats(conn, sql, {now, task_id}));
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
