#include "stats/project_time.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velkin {

namespace {

// Where a segment `g` of an ended session `s` ends, as TASK_STATS_SELECT ends it once now is
// past the session's end.
std::string end_of(std::string_view g, std::string_view s) {
  std::string g_(g), s_(s);
  return "MIN(COALESCE(" + g_ + ".ended_at, " + s_ + ".ended_at), " + s_ + ".ended_at)";
}

// What that segment adds then.
std::string closed(std::string_view g, std::string_view s) {
  return "MAX(0, " + end_of(g, s) + " - " + std::string(g) + ".started_at)";
}

// The key of a project id: the id, or an empty blob (never equal to a text) for none.
std::string key(std::string_view project_id) { return "COALESCE(" + std::string(project_id) + ", x'')"; }

// Adds the rows of `select` (key, milliseconds) to the sums.
std::string add(const std::string& select) {
  return "INSERT INTO stats_project_time (project_key, closed_ms) " + select +
         " ON CONFLICT(project_key) DO UPDATE SET closed_ms = closed_ms + excluded.closed_ms;\n";
}

// One segment row (NEW or OLD) of a session that has ended, by its task's project.
std::string segment(std::string_view row, std::string_view sign) {
  std::string r(row);
  return add("SELECT " + key("t.project_id") + ", " + std::string(sign) + closed(r, "s") +
             " FROM session s, task t WHERE s.id = " + r + ".session_id AND s.ended_at IS NOT NULL AND t.id = s.task_id");
}

// Every segment of one session row (NEW or OLD), if it has ended.
std::string session(std::string_view row, std::string_view sign) {
  std::string r(row);
  return add("SELECT " + key("t.project_id") + ", " + std::string(sign) + "SUM(" + closed("g", r) +
             ") FROM session_segment g, task t WHERE g.session_id = " + r + ".id AND " + r +
             ".ended_at IS NOT NULL AND t.id = " + r + ".task_id HAVING COUNT(*) > 0");
}

// Every segment of the ended sessions of one task row (NEW or OLD).
std::string task(std::string_view row, std::string_view sign) {
  std::string r(row);
  return add("SELECT " + key(r + ".project_id") + ", " + std::string(sign) + "SUM(" + closed("g", "s") +
             ") FROM session s, session_segment g WHERE s.task_id = " + r +
             ".id AND s.ended_at IS NOT NULL AND g.session_id = s.id HAVING COUNT(*) > 0");
}

std::vector<std::string> keeping_statements() {
  // The sums hold, for every project key, the closed time of the segments that exist, of
  // sessions that exist and have ended, of tasks that exist, under each task's project now.
  // Each trigger keeps that true of the rows it sees change: before a row goes, what it
  // brought is taken off while the rows it joins are still there; a cascade that follows
  // finds its parent gone and takes nothing twice. An id or a link that changes moves what
  // hangs on it. (A REPLACE that removes a row fires no delete trigger; no write here uses one.)
  return {
      "CREATE TEMP TABLE stats_project_time (project_key PRIMARY KEY, closed_ms INTEGER NOT NULL)",
      "CREATE TEMP TRIGGER stats_pt_segment_insert AFTER INSERT ON session_segment BEGIN\n" + segment("NEW", "") +
          "END",
      "CREATE TEMP TRIGGER stats_pt_segment_delete AFTER DELETE ON session_segment BEGIN\n" + segment("OLD", "-") +
          "END",
      "CREATE TEMP TRIGGER stats_pt_segment_update AFTER UPDATE OF session_id, started_at, ended_at ON session_segment\n"
      "  WHEN OLD.session_id IS NOT NEW.session_id OR OLD.started_at IS NOT NEW.started_at\n"
      "    OR OLD.ended_at IS NOT NEW.ended_at BEGIN\n" +
          segment("OLD", "-") + segment("NEW", "") + "END",
      "CREATE TEMP TRIGGER stats_pt_session_insert AFTER INSERT ON session BEGIN\n" + session("NEW", "") + "END",
      "CREATE TEMP TRIGGER stats_pt_session_delete BEFORE DELETE ON session BEGIN\n" + session("OLD", "-") + "END",
      "CREATE TEMP TRIGGER stats_pt_session_update AFTER UPDATE OF id, task_id, ended_at ON session\n"
      "  WHEN OLD.id IS NOT NEW.id OR OLD.task_id IS NOT NEW.task_id OR OLD.ended_at IS NOT NEW.ended_at BEGIN\n" +
          session("OLD", "-") + session("NEW", "") + "END",
      "CREATE TEMP TRIGGER stats_pt_task_insert AFTER INSERT ON task BEGIN\n" + task("NEW", "") + "END",
      "CREATE TEMP TRIGGER stats_pt_task_delete BEFORE DELETE ON task BEGIN\n" + task("OLD", "-") + "END",
      "CREATE TEMP TRIGGER stats_pt_task_update AFTER UPDATE OF id, project_id ON task\n"
      "  WHEN OLD.id IS NOT NEW.id OR OLD.project_id IS NOT NEW.project_id BEGIN\n" +
          task("OLD", "-") + task("NEW", "") + "END",
  };
}

constexpr std::array<std::string_view, 9> kTriggers = {
    "stats_pt_segment_insert", "stats_pt_segment_delete", "stats_pt_segment_update",
    "stats_pt_session_insert", "stats_pt_session_delete", "stats_pt_session_update",
    "stats_pt_task_insert",    "stats_pt_task_delete",    "stats_pt_task_update",
};

// The trigger that follows a task's move to another project, which a project's deletion
// fires for each of its tasks.
constexpr std::string_view kTaskUpdate = kTriggers[8];

std::string statement_of(std::string_view trigger) {
  const std::string head = "CREATE TEMP TRIGGER " + std::string(trigger) + " ";
  for (auto& sql : keeping_statements()) {
    if (sql.starts_with(head)) return sql;
  }
  return {};
}

constexpr std::string_view kMarker = "stats_project_time_of";

// True when the sums are there and of the file as this connection sees it now.
Result<bool> current(Connection& conn) { return kept_tables_current(conn, kMarker); }

Status drop_all(Connection& conn) { return drop_kept_tables(conn, kMarker, "stats_project_time", kTriggers); }

Status make(Connection& conn) {
  VK_TRY(drop_all(conn));
  for (const auto& sql : keeping_statements()) VK_TRY(conn.exec(sql));
  // The sums of the file as it is: each segment of an ended session ends where it would
  // with now past every end.
  VK_ASSIGN(auto sums, count_project_time(conn, std::numeric_limits<int64_t>::max(), true));
  for (const auto& [project_id, ms] : sums) {
    VK_TRY(conn.execute("INSERT INTO stats_project_time (project_key, closed_ms) VALUES (" + key("?1") + ", ?2)",
                        {project_id, ms}));
  }
  return mark_kept_tables(conn, kMarker);
}

}  // namespace

Result<std::map<std::optional<std::string>, int64_t>> count_project_time(Connection& conn, int64_t now,
                                                                         bool ended_only) {
  // Each session comes with its task's project from covering indexes; the segments are read
  // in one pass and each finds its session in the sessions sorted by id, which costs far
  // less than a search of the file per segment, and no hash of every id.
  struct SessionEnd {
    size_t id_at = 0;  // in `ids`
    uint32_t id_size = 0;
    uint32_t project = 0;  // in `projects`
    std::optional<int64_t> ended_at;
  };
  std::vector<std::optional<std::string>> projects{std::nullopt};
  std::vector<SessionEnd> sessions;
  std::string ids;  // every session's id, one after another
  {
    std::unordered_map<std::string, uint32_t> project_index;
    std::string last_project;
    uint32_t last_index = 0;
    const std::string sql =
        "SELECT s.id, s.ended_at, t.project_id FROM session s INDEXED BY idx_q_session_task_of\n"
        "  CROSS JOIN task t INDEXED BY idx_q_task_of ON t.id = s.task_id" +
        std::string(ended_only ? " WHERE s.ended_at IS NOT NULL" : "");
    VK_TRY(conn.each(sql, {}, [&](const Row& r) {
      SessionEnd e;
      e.ended_at = r.opt_i64(1);
      if (!r.is_null(2)) {
        std::string_view project_id = r.text_view(2);
        if (last_index == 0 || project_id != last_project) {
          auto [it, added] = project_index.try_emplace(std::string(project_id), uint32_t(projects.size()));
          if (added) projects.emplace_back(std::string(project_id));
          last_project.assign(project_id);
          last_index = it->second;
        }
        e.project = last_index;
      }
      std::string_view id = r.text_view(0);
      e.id_at = ids.size();
      e.id_size = uint32_t(id.size());
      ids.append(id);
      sessions.push_back(e);
      return true;
    }));
  }
  auto id_of = [&](const SessionEnd& e) { return std::string_view(ids).substr(e.id_at, e.id_size); };
  std::sort(sessions.begin(), sessions.end(),
            [&](const SessionEnd& a, const SessionEnd& b) { return id_of(a) < id_of(b); });
  std::vector<int64_t> project_ms(projects.size(), 0);
  // The segments come by their session (the index's order), so each session is looked up once.
  const SessionEnd* s = nullptr;
  std::string_view s_id;
  VK_TRY(conn.each("SELECT session_id, started_at, ended_at FROM session_segment INDEXED BY idx_q_segment_session",
                   {}, [&](const Row& r) {
                     std::string_view session_id = r.text_view(0);
                     if (!s || session_id != s_id) {
                       auto it = std::lower_bound(
                           sessions.begin(), sessions.end(), session_id,
                           [&](const SessionEnd& e, std::string_view key) { return id_of(e) < key; });
                       s = it != sessions.end() && id_of(*it) == session_id ? &*it : nullptr;
                       if (!s) return true;
                       s_id = id_of(*s);
                     }
                     const int64_t started = r.i64(1);
                     const auto ended = r.opt_i64(2);
                     // As TASK_STATS_SELECT ends a segment: at the earliest of its end (else its
                     // session's, else now), its session's end (else now) and now, and never
                     // before it began.
                     const int64_t session_end = s->ended_at.value_or(now);
                     int64_t end = std::min({ended ? *ended : session_end, session_end, now});
                     project_ms[s->project] += std::max<int64_t>(0, end - started);
                     return true;
                   }));
  std::map<std::optional<std::string>, int64_t> all;
  for (size_t i = 0; i < projects.size(); ++i) all[projects[i]] += project_ms[i];
  return all;
}

Status keep_project_time(Connection& conn) {
  return within_transaction(conn, [&]() -> Status {
    VK_ASSIGN(bool ok, current(conn));
    return ok ? Status{} : make(conn);
  });
}

Result<std::optional<std::map<std::optional<std::string>, int64_t>>> kept_project_time(Connection& conn,
                                                                                        int64_t now) {
  using Totals = std::map<std::optional<std::string>, int64_t>;
  VK_ASSIGN(bool ok, current(conn));
  if (!ok) return std::optional<Totals>();
  Totals out;
  auto take = [&](const Row& r) {
    out[r.opt_text(0)] += r.i64(1);
    return true;
  };
  VK_TRY(conn.each("SELECT CASE WHEN typeof(project_key) = 'text' THEN project_key END, closed_ms"
                   " FROM stats_project_time",
                   {}, take));
  // Now comes in where the kept sums could not take it: sessions that end later than now,
  // counted up to now and not to their end, and open ones. Both are found by their ends.
  const std::string sessions =
      "  FROM session s CROSS JOIN task t ON t.id = s.task_id CROSS JOIN session_segment g ON g.session_id = s.id\n";
  VK_TRY(conn.each("SELECT t.project_id, SUM(MAX(0, MIN(" + end_of("g", "s") + ", ?1) - g.started_at) - " +
                       closed("g", "s") + ")\n" + sessions + "  WHERE s.ended_at > ?1 GROUP BY 1",
                   {now}, take));
  VK_TRY(conn.each("SELECT t.project_id, SUM(MAX(0, MIN(COALESCE(g.ended_at, ?1), ?1) - g.started_at))\n" + sessions +
                       "  WHERE s.ended_at IS NULL GROUP BY 1",
                   {now}, take));
  return std::optional<Totals>(std::move(out));
}

Status take_tasks_out_of_project(Connection& conn, const std::string& project_id,
                                 const std::function<Status()>& write) {
  return within_transaction(conn, [&]() -> Status {
    VK_ASSIGN(bool ok, current(conn));
    if (!ok) {
      VK_TRY(drop_all(conn));
      return write();
    }
    // The project's sum is its tasks' time, which all becomes time without a project. (The
    // trigger's drop is part of the transaction, undone with it.)
    VK_TRY(conn.exec("DROP TRIGGER temp." + std::string(kTaskUpdate)));
    VK_TRY(write());
    VK_TRY(conn.execute(add("SELECT " + key("NULL") + ", closed_ms FROM stats_project_time WHERE project_key = ?1"),
                        {project_id}));
    VK_TRY(conn.execute("DELETE FROM stats_project_time WHERE project_key = ?1", {project_id}));
    return conn.exec(statement_of(kTaskUpdate));
  });
}

Status forget_project_time(Connection& conn) { return drop_all(conn); }

}  // namespace velkin
