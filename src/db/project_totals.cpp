#include "db/project_totals.h"

#include <string>
#include <vector>

namespace velkin {

namespace {

// Where a segment `g` of an ended session `s` ends, as TASK_STATS_SELECT ends it once now is
// past the session's end.
std::string end_of(std::string_view g, std::string_view s) {
  std::string g_(g), s_(s);
  return "MIN(COALESCE(" + g_ + ".ended_at, " + s_ + ".ended_at), " + s_ + ".ended_at)";
}

// The key of a project id: the id, or an empty blob (never equal to a text) for none.
std::string key(std::string_view project_id) { return "COALESCE(" + std::string(project_id) + ", x'')"; }

// Adds the rows of `select` (key, value) to `column`.
std::string add(std::string_view column, const std::string& select) {
  const std::string c(column);
  return "INSERT INTO q_project_totals (project_key, " + c + ") " + select + " ON CONFLICT(project_key) DO UPDATE SET " +
         c + " = " + c + " + excluded." + c + ";\n";
}

// One segment row (NEW or OLD) of a session that has ended, by its task's project.
std::string segment(std::string_view row, std::string_view sign) {
  std::string r(row);
  return add("closed_ms", "SELECT " + key("t.project_id") + ", " + std::string(sign) + closed_segment_ms(r, "s") +
                              " FROM session s, task t WHERE s.id = " + r +
                              ".session_id AND s.ended_at IS NOT NULL AND t.id = s.task_id");
}

// Every segment of one session row (NEW or OLD), if it has ended.
std::string session(std::string_view row, std::string_view sign) {
  std::string r(row);
  return add("closed_ms", "SELECT " + key("t.project_id") + ", " + std::string(sign) + "SUM(" +
                              closed_segment_ms("g", r) + ") FROM session_segment g, task t WHERE g.session_id = " +
                              r + ".id AND " + r + ".ended_at IS NOT NULL AND t.id = " + r +
                              ".task_id HAVING COUNT(*) > 0");
}

// Every segment of the ended sessions of one task row (NEW or OLD).
std::string task_time(std::string_view row, std::string_view sign) {
  std::string r(row);
  return add("closed_ms", "SELECT " + key(r + ".project_id") + ", " + std::string(sign) + "SUM(" +
                              closed_segment_ms("g", "s") + ") FROM session s, session_segment g WHERE s.task_id = " +
                              r + ".id AND s.ended_at IS NOT NULL AND g.session_id = s.id HAVING COUNT(*) > 0");
}

// One task row (NEW or OLD), if it is open.
std::string task_open(std::string_view row, std::string_view sign) {
  std::string r(row);
  return add("open_tasks", "SELECT " + key(r + ".project_id") + ", " + std::string(sign) + "1 WHERE " + r +
                               ".status = 'todo'");
}

struct Trigger {
  std::string name;
  std::string sql;
};

// The key of the row that holds the triggers back while one write settles the totals in one
// step (write_without_total_triggers): a blob, like no project's key, and never committed.
constexpr std::string_view kHeldKey = "x'00'";

// What a trigger checks first: that no write of its transaction holds it back.
std::string unless_held() {
  return "NOT EXISTS (SELECT 1 FROM q_project_totals WHERE project_key = " + std::string(kHeldKey) + ")";
}

// The sums hold, for every project key, the closed time of the segments that exist, of
// sessions that exist and have ended, of tasks that exist, under each task's project now,
// and the open tasks under their projects. Each trigger keeps that true of the rows it sees
// change: before a row goes, what it brought is taken off while the rows it joins are
// still there; a cascade that follows finds its parent gone and takes nothing twice. An id
// or a link that changes moves what hangs on it. (A REPLACE that removes a row fires no
// delete trigger; no write here uses one.)
const std::vector<Trigger>& triggers() {
  static const std::vector<Trigger> kTriggers = [] {
    // Each: its name, when it fires, the rows' condition (none: every row) and its body.
    struct Parts {
      const char* name;
      const char* when;
      const char* condition;
      std::string body;
    };
    const std::vector<Parts> parts = {
        {"q_pt_segment_insert", "AFTER INSERT ON session_segment", nullptr, segment("NEW", "")},
        {"q_pt_segment_delete", "AFTER DELETE ON session_segment", nullptr, segment("OLD", "-")},
        {"q_pt_segment_update", "AFTER UPDATE OF session_id, started_at, ended_at ON session_segment",
         "OLD.session_id IS NOT NEW.session_id OR OLD.started_at IS NOT NEW.started_at\n"
         "    OR OLD.ended_at IS NOT NEW.ended_at",
         segment("OLD", "-") + segment("NEW", "")},
        {"q_pt_session_insert", "AFTER INSERT ON session", nullptr, session("NEW", "")},
        {"q_pt_session_delete", "BEFORE DELETE ON session", nullptr, session("OLD", "-")},
        {"q_pt_session_update", "AFTER UPDATE OF id, task_id, ended_at ON session",
         "OLD.id IS NOT NEW.id OR OLD.task_id IS NOT NEW.task_id OR OLD.ended_at IS NOT NEW.ended_at",
         session("OLD", "-") + session("NEW", "")},
        {"q_pt_task_insert", "AFTER INSERT ON task", nullptr, task_time("NEW", "") + task_open("NEW", "")},
        {"q_pt_task_delete", "BEFORE DELETE ON task", nullptr, task_time("OLD", "-") + task_open("OLD", "-")},
        {"q_pt_task_update", "AFTER UPDATE OF id, project_id ON task",
         "OLD.id IS NOT NEW.id OR OLD.project_id IS NOT NEW.project_id", task_time("OLD", "-") + task_time("NEW", "")},
        {"q_pt_task_open_update", "AFTER UPDATE OF project_id, status ON task",
         "OLD.project_id IS NOT NEW.project_id OR OLD.status IS NOT NEW.status",
         task_open("OLD", "-") + task_open("NEW", "")},
    };
    std::vector<Trigger> t;
    for (const auto& p : parts) {
      std::string when = unless_held();
      if (p.condition) when += "\n  AND (" + std::string(p.condition) + ")";
      t.push_back({p.name, "CREATE TRIGGER " + std::string(p.name) + " " + p.when + "\n  WHEN " + when + " BEGIN\n" +
                               p.body + "END"});
    }
    return t;
  }();
  return kTriggers;
}

constexpr std::string_view kCreateTable =
    "CREATE TABLE q_project_totals (project_key PRIMARY KEY, closed_ms INTEGER NOT NULL DEFAULT 0,"
    " open_tasks INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID";

// The totals of the rows as they are: each segment of an ended session ends where it would
// with now past every end, and the open tasks are counted along their partial index.
std::string fill_statement() {
  return "INSERT INTO q_project_totals (project_key, closed_ms, open_tasks)\n"
         "  SELECT k, SUM(ms), SUM(n) FROM (\n"
         "    SELECT " + key("t.project_id") + " AS k, SUM(" + closed_segment_ms("g", "s") + ") AS ms, 0 AS n\n"
         "      FROM session s INDEXED BY idx_q_session_task_of CROSS JOIN task t INDEXED BY idx_q_task_of"
         " ON t.id = s.task_id\n"
         "      CROSS JOIN session_segment g INDEXED BY idx_q_segment_session ON g.session_id = s.id\n"
         "      WHERE s.ended_at IS NOT NULL GROUP BY 1\n"
         "    UNION ALL SELECT " + key("project_id") + ", 0, COUNT(*) FROM task INDEXED BY idx_q_task_open_project"
         " WHERE status = 'todo' GROUP BY 1)\n"
         "  GROUP BY k";
}

Status create_triggers(Connection& conn) {
  for (const auto& t : triggers()) VK_TRY(conn.exec(t.sql));
  return {};
}

// The file holds exactly the table and the triggers of this build.
Result<bool> in_current_form(Connection& conn) {
  std::vector<std::pair<std::string, std::string>> want = {{std::string(kProjectTotalsTable), std::string(kCreateTable)}};
  for (const auto& t : triggers()) want.emplace_back(t.name, t.sql);
  size_t matched = 0;
  bool other = false;
  VK_TRY(conn.each("SELECT name, sql FROM main.sqlite_master WHERE name = 'q_project_totals'"
                   " OR (type = 'trigger' AND name LIKE 'q\\_pt\\_%' ESCAPE '\\')",
                   {}, [&](const Row& r) {
                     bool found = false;
                     for (const auto& [name, sql] : want) {
                       if (r.text_view(0) == name && r.text_view(1) == sql) found = true;
                     }
                     if (found) ++matched;
                     else other = true;
                     return true;
                   }));
  return !other && matched == want.size();
}

Status rebuild(Connection& conn) {
  VK_TRY(drop_project_totals(conn));
  VK_TRY(conn.exec(kCreateTable));
  VK_TRY(conn.exec(fill_statement()));
  return create_triggers(conn);
}

}  // namespace

std::string closed_segment_ms(std::string_view g, std::string_view s) {
  return "MAX(0, " + end_of(g, s) + " - " + std::string(g) + ".started_at)";
}

Status ensure_project_totals(Connection& conn) {
  VK_ASSIGN(bool current, in_current_form(conn));
  if (current) return {};
  if (conn.in_transaction()) return rebuild(conn);
  // Written at once, so that two programs opening the file together make them once.
  if (auto e = conn.exec_raw("BEGIN IMMEDIATE")) return map_db_error(*e);
  VK_ASSIGN(bool made_meanwhile, in_current_form(conn));
  Status done = made_meanwhile ? Status{} : rebuild(conn);
  if (done) done = conn.exec("COMMIT");
  if (!done && conn.in_transaction()) (void)conn.exec_raw("ROLLBACK");
  return done;
}

Result<bool> project_totals_kept(Connection& conn) { return in_current_form(conn); }

Status write_without_total_triggers(Connection& conn, const std::function<Status()>& write,
                                    const std::function<Status()>& settle) {
  std::optional<Transaction> tx;
  if (!conn.in_transaction()) {
    VK_ASSIGN(auto t, Transaction::begin(conn));
    tx.emplace(std::move(t));
  }
  VK_ASSIGN(bool kept, project_totals_kept(conn));
  if (!kept) {
    VK_TRY(write());
  } else {
    // Held back by a row of this transaction alone: no change of the schema, which after a
    // large write would have SQLite write its pages again.
    const std::string held = "project_key = " + std::string(kHeldKey);
    VK_TRY(conn.exec("INSERT INTO q_project_totals (project_key) VALUES (" + std::string(kHeldKey) + ")"));
    Status written = write();
    // Let go also after a failure, should the caller's transaction go on.
    Status released = conn.exec("DELETE FROM q_project_totals WHERE " + held);
    if (!written) return written;
    VK_TRY(released);
    VK_TRY(settle());
  }
  if (tx) return tx->commit();
  return {};
}

Status drop_project_totals(Connection& conn) {
  VK_ASSIGN(auto names, conn.query_all<std::string>(
                            "SELECT name FROM main.sqlite_master WHERE type = 'trigger' AND name LIKE 'q\\_pt\\_%' ESCAPE '\\'",
                            {}, [](const Row& r) { return r.text(0); }));
  for (const auto& name : names) VK_TRY(conn.exec("DROP TRIGGER \"" + name + "\""));
  return conn.exec("DROP TABLE IF EXISTS main.q_project_totals");
}

}  // namespace velkin
