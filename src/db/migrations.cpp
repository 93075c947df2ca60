#include "db/migrations.h"

#include <sqlite3.h>

#include <array>

#include "db/db.h"

namespace velkin {

const std::vector<std::vector<std::string>>& migration_statements() {
  static const std::vector<std::vector<std::string>> kMigrations = {
      // 1: initial schema
      {
          R"(CREATE TABLE task (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  notes TEXT,
  status TEXT NOT NULL DEFAULT 'todo' CHECK (status IN ('todo','done','archived')),
  sort_order REAL NOT NULL DEFAULT 0,
  planned_minutes INTEGER,
  next_step TEXT,
  completed_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
))",
          "CREATE INDEX idx_task_status ON task(status, sort_order)",
          R"(CREATE TABLE item (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('open','command')),
  app_path TEXT,
  target_kind TEXT CHECK (target_kind IN ('folder','file','url')),
  target TEXT,
  label TEXT,
  match_app TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
))",
          R"(CREATE TABLE task_item (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES task(id) ON DELETE CASCADE,
  item_id TEXT NOT NULL REFERENCES item(id) ON DELETE CASCADE,
  sort_order REAL NOT NULL DEFAULT 0,
  enabled INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
))",
          "CREATE INDEX idx_task_item_task ON task_item(task_id, sort_order)",
          "CREATE UNIQUE INDEX idx_task_item_unique ON task_item(task_id, item_id) WHERE deleted_at IS NULL",
          R"(CREATE TABLE session (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES task(id) ON DELETE CASCADE,
  mode TEXT NOT NULL CHECK (mode IN ('open','pomodoro')),
  target_minutes INTEGER,
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  last_heartbeat INTEGER NOT NULL,
  outcome TEXT CHECK (outcome IN ('done','paused','abandoned','recovered')),
  handoff_note TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
))",
          "CREATE INDEX idx_session_task ON session(task_id, started_at)",
          "CREATE INDEX idx_session_open ON session(ended_at) WHERE ended_at IS NULL",
          R"(CREATE TABLE session_segment (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES session(id) ON DELETE CASCADE,
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
))",
          "CREATE INDEX idx_segment_session ON session_segment(session_id)",
          R"(CREATE TABLE activity_span (
  id TEXT PRIMARY KEY,
  session_id TEXT REFERENCES session(id) ON DELETE CASCADE,
  started_at INTEGER NOT NULL,
  ended_at INTEGER NOT NULL,
  app_id TEXT,
  app_name TEXT,
  window_title TEXT,
  is_idle INTEGER NOT NULL DEFAULT 0
))",
          "CREATE INDEX idx_activity_session ON activity_span(session_id, started_at)",
          R"(CREATE TABLE day_log (
  date TEXT PRIMARY KEY,
  reflection TEXT,
  closed_at INTEGER,
  updated_at INTEGER NOT NULL
))",
          R"(CREATE TABLE setting (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at INTEGER NOT NULL
))",
      },
      // 2: matched item of a span
      {
          "ALTER TABLE activity_span ADD COLUMN item_id TEXT REFERENCES item(id) ON DELETE SET NULL",
      },
      // 3: tombstones and retired features go
      {
          "DELETE FROM task_item WHERE deleted_at IS NOT NULL",
          "DELETE FROM session WHERE deleted_at IS NOT NULL",
          "DELETE FROM task WHERE deleted_at IS NOT NULL",
          "DELETE FROM item WHERE deleted_at IS NOT NULL",
          "DROP INDEX idx_task_item_unique",
          "CREATE UNIQUE INDEX idx_task_item_unique ON task_item(task_id, item_id)",
          "ALTER TABLE task_item DROP COLUMN deleted_at",
          "ALTER TABLE session DROP COLUMN deleted_at",
          "ALTER TABLE task DROP COLUMN deleted_at",
          "ALTER TABLE item DROP COLUMN deleted_at",
          "DROP TABLE day_log",
          "DELETE FROM setting WHERE key = 'session.default_mode'",
      },
      // 4: projects and planning
      {
          R"(CREATE TABLE project (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  notes TEXT,
  color TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active','archived')),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
))",
          R"(CREATE TABLE project_item (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  item_id TEXT NOT NULL REFERENCES item(id) ON DELETE CASCADE,
  sort_order REAL NOT NULL DEFAULT 0,
  enabled INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
))",
          "CREATE INDEX idx_project_item_project ON project_item(project_id, sort_order)",
          "CREATE UNIQUE INDEX idx_project_item_unique ON project_item(project_id, item_id)",
          "ALTER TABLE task ADD COLUMN project_id TEXT REFERENCES project(id) ON DELETE SET NULL",
          "ALTER TABLE task ADD COLUMN scheduled_date TEXT",
          "ALTER TABLE task ADD COLUMN day_order REAL NOT NULL DEFAULT 0",
          "ALTER TABLE task ADD COLUMN review_left_date TEXT",
          "CREATE INDEX idx_task_project ON task(project_id, sort_order)",
          "CREATE INDEX idx_task_day ON task(scheduled_date, day_order)",
          R"(CREATE TABLE time_block (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES task(id) ON DELETE CASCADE,
  date TEXT NOT NULL,
  start_minute INTEGER NOT NULL CHECK (start_minute >= 0 AND start_minute % 15 = 0),
  end_minute INTEGER NOT NULL CHECK (end_minute <= 1440 AND end_minute % 15 = 0 AND end_minute - start_minute >= 15),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
))",
          "CREATE INDEX idx_time_block_day ON time_block(date, start_minute)",
          "CREATE INDEX idx_time_block_task ON time_block(task_id)",
      },
      // 5: grey becomes the no-project colour; its projects take the least-used palette key
      {
          R"(WITH palette(key, pos) AS (
  VALUES ('blue', 0), ('green', 1), ('purple', 2), ('orange', 3), ('pink', 4),
         ('teal', 5), ('red', 6), ('yellow', 7), ('indigo', 8)
),
pick AS MATERIALIZED (
  SELECT p.key AS key FROM palette p
  ORDER BY (SELECT COUNT(*) FROM project q WHERE q.color = p.key), p.pos
  LIMIT 1
)
UPDATE project SET color = (SELECT key FROM pick) WHERE color = 'gray')",
      },
      // 6: project order
      {
          "ALTER TABLE project ADD COLUMN sort_order REAL NOT NULL DEFAULT 0",
          R"(UPDATE project SET sort_order = (
  SELECT r.rn FROM (
    SELECT id, ROW_NUMBER() OVER (ORDER BY name COLLATE NOCASE, id) AS rn FROM project
  ) r WHERE r.id = project.id
))",
      },
      // 7: checklists
      {
          R"(CREATE TABLE checklist_item (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES task(id) ON DELETE CASCADE,
  text TEXT NOT NULL,
  done INTEGER NOT NULL DEFAULT 0,
  sort_order REAL NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
))",
          "CREATE INDEX idx_checklist_task ON checklist_item(task_id, sort_order)",
      },
      // 8: repeat rules
      {
          R"(CREATE TABLE recurrence (
  id TEXT PRIMARY KEY,
  freq TEXT NOT NULL CHECK (freq IN ('daily','weekly','monthly')),
  interval INTEGER NOT NULL DEFAULT 1 CHECK (interval BETWEEN 1 AND 99),
  weekdays INTEGER,
  month_day INTEGER,
  start_date TEXT NOT NULL,
  end_date TEXT,
  generated_through TEXT NOT NULL,
  title TEXT NOT NULL,
  notes TEXT,
  project_id TEXT REFERENCES project(id) ON DELETE SET NULL,
  planned_minutes INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
))",
          R"(CREATE TABLE recurrence_item (
  id TEXT PRIMARY KEY,
  recurrence_id TEXT NOT NULL REFERENCES recurrence(id) ON DELETE CASCADE,
  item_id TEXT NOT NULL REFERENCES item(id) ON DELETE CASCADE,
  sort_order REAL NOT NULL DEFAULT 0,
  enabled INTEGER NOT NULL DEFAULT 1
))",
          R"(CREATE TABLE recurrence_checklist_item (
  id TEXT PRIMARY KEY,
  recurrence_id TEXT NOT NULL REFERENCES recurrence(id) ON DELETE CASCADE,
  text TEXT NOT NULL,
  sort_order REAL NOT NULL DEFAULT 0
))",
          "ALTER TABLE task ADD COLUMN recurrence_id TEXT REFERENCES recurrence(id) ON DELETE SET NULL",
          "ALTER TABLE task ADD COLUMN occurrence_date TEXT",
          "CREATE UNIQUE INDEX idx_task_occurrence ON task(recurrence_id, occurrence_date)",
      },
      // 9: overdue dismissal
      {
          "ALTER TABLE task ADD COLUMN overdue_dismissed_for TEXT",
      },
  };
  return kMigrations;
}

namespace {

AppError migration_error(const std::string& text) { return AppError::internal("migration error: " + text); }

constexpr int kBusyTimeoutMs = 5000;

// A stored version we can run on: 0 to the current one.
Result<int64_t> checked_version_value(int64_t v) {
  // user_version is a signed 32-bit value.
  if (v < 0) return migration_error("invalid user version " + std::to_string(v));
  if (v > kSchemaVersion) {
    return migration_error("Attempt to migrate a database with a migration number that is too high");
  }
  return v;
}

}  // namespace

Result<Connection> open_database(const std::string& path) {
  VK_ASSIGN(Connection conn, Connection::open(path));
  // The timeout first: switching to WAL already needs a lock another process may hold.
  sqlite3_busy_timeout(conn.raw(), kBusyTimeoutMs);
  // journal_mode answers the mode in force; anything but wal means it did not take.
  VK_ASSIGN(auto mode, conn.query_optional<std::string>("PRAGMA journal_mode = WAL", {},
                                                        [](const Row& r) { return r.text(0); }));
  if (!mode || (*mode != "wal" && *mode != "WAL")) {
    return AppError::internal("database error: journal mode is " + mode.value_or("unknown") + ", not wal");
  }
  VK_TRY(conn.exec("PRAGMA foreign_keys = ON"));
  VK_TRY(conn.exec("PRAGMA cache_size = -16384"));
  return conn;
}

Result<int64_t> checked_schema_version(Connection& conn) {
  auto v = conn.query_i64("PRAGMA user_version;");
  if (!v) return migration_error("PRAGMA user_version;: " + display_app_error(v.error()));
  return checked_version_value(*v);
}

const std::vector<std::string>& query_index_statements() {
  // Indexes for the large-data reads, outside the numbered migrations: the file keeps its
  // user_version, so a build that does not know them still opens it, keeps them up to date
  // as it writes, and exports the same tables (an index is not a table).
  static const std::vector<std::string> kIndexes = {
      // A project's open tasks, for their counts: the open ones alone, a small part of all;
      // with the status too, or SQLite reads each row to check it.
      "DROP INDEX IF EXISTS idx_q_task_project_status",
      "DROP INDEX IF EXISTS idx_q_task_done",
      "CREATE INDEX IF NOT EXISTS idx_q_task_open_project ON task(project_id, status) WHERE status = 'todo'",
      "CREATE INDEX IF NOT EXISTS idx_q_session_started ON session(started_at, id)",
      "CREATE INDEX IF NOT EXISTS idx_q_segment_session ON session_segment(session_id, started_at, ended_at)",
      // covering: a session's task, its project (for the totals) and its title (for the
      // lists); one index for both, in place of one for each that earlier builds made
      "DROP INDEX IF EXISTS idx_q_task_project_of",
      "DROP INDEX IF EXISTS idx_q_task_title_of",
      "CREATE INDEX IF NOT EXISTS idx_q_task_of ON task(id, project_id, title)",
      "CREATE INDEX IF NOT EXISTS idx_q_session_task_of ON session(task_id, id, ended_at)",
      // covering: the sessions that overlap a week, found by their ends
      "CREATE INDEX IF NOT EXISTS idx_q_session_ended ON session(ended_at, started_at, id)",
      // The longest session, which bounds those ends from above.
      "CREATE INDEX IF NOT EXISTS idx_q_session_length ON session(ended_at - started_at)",
      // The open tasks by their day, for the daily review: only those planned before today
      // are read, in nearly its order, not every open task.
      "CREATE INDEX IF NOT EXISTS idx_q_task_open_day ON task(scheduled_date, day_order) WHERE status = 'todo'",
      // A rule's open occurrences, which each day's look at the rules prunes: not every
      // occurrence of its years, most long done.
      "CREATE INDEX IF NOT EXISTS idx_q_task_open_occurrence ON task(recurrence_id, occurrence_date)"
      " WHERE status = 'todo'",
      // An item's links, for the use counts below and for the item's own deletion.
      "CREATE INDEX IF NOT EXISTS idx_q_task_item_item ON task_item(item_id)",
      "CREATE INDEX IF NOT EXISTS idx_q_project_item_item ON project_item(item_id)",
      "CREATE INDEX IF NOT EXISTS idx_q_recurrence_item_item ON recurrence_item(item_id)",
      // The completed list in its order, newest first: only tasks completed in the same
      // millisecond are sorted (by id), and each row is then read from the table, where rows
      // completed together lie together. It replaces those of earlier builds: one with the
      // id as well, and a covering one as large as the table.
      "DROP INDEX IF EXISTS idx_q_task_completed_rows",
      "DROP INDEX IF EXISTS idx_q_task_completed",
      "CREATE INDEX IF NOT EXISTS idx_q_task_completed_at ON task(completed_at) WHERE status IN ('done','archived')",
  };
  return kIndexes;
}

Status ensure_query_indexes(Connection& conn) {
  for (const auto& sql : query_index_statements()) {
    if (auto e = conn.exec_raw(sql)) return AppError::internal("database error: " + e->message);
  }
  return {};
}

namespace {

constexpr std::array<const char*, 3> kLinkTables = {"task_item", "project_item", "recurrence_item"};

// The counts made again from the links, and the triggers that keep them, where missing.
std::string item_use_statements() {
  // Every item's number of links, counted once and then kept by the connection's own
  // triggers, so that a use count costs one lookup however many links there are. Temporary:
  // nothing of it is in the file, and the foreign keys' deletions fire the triggers too.
  std::string sql =
      "CREATE TEMP TABLE IF NOT EXISTS item_use (item_id TEXT PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID;"
      "DELETE FROM temp.item_use;"
      // Each table counted along its index on the item, without sorting.
      "INSERT INTO temp.item_use (item_id, n) SELECT item_id, SUM(n) FROM ("
      "SELECT item_id, COUNT(*) AS n FROM main.task_item GROUP BY item_id"
      " UNION ALL SELECT item_id, COUNT(*) FROM main.project_item GROUP BY item_id"
      " UNION ALL SELECT item_id, COUNT(*) FROM main.recurrence_item GROUP BY item_id) GROUP BY item_id;";
  for (const char* table : kLinkTables) {
    const std::string name = std::string("item_use_") + table;
    const std::string add =
        "INSERT INTO item_use (item_id, n) VALUES (NEW.item_id, 1) ON CONFLICT (item_id) DO UPDATE SET n = n + 1;";
    const std::string remove = "UPDATE item_use SET n = n - 1 WHERE item_id = OLD.item_id;";
    sql += "CREATE TEMP TRIGGER IF NOT EXISTS " + name + "_insert AFTER INSERT ON main." + table + " BEGIN " + add +
           " END;";
    sql += "CREATE TEMP TRIGGER IF NOT EXISTS " + name + "_delete AFTER DELETE ON main." + table + " BEGIN " +
           remove + " END;";
    sql += "CREATE TEMP TRIGGER IF NOT EXISTS " + name + "_update AFTER UPDATE OF item_id ON main." + table +
           " BEGIN " + remove + add + " END;";
  }
  return sql;
}

}  // namespace

Status ensure_item_use_counts(Connection& conn) {
  if (auto e = conn.exec_raw("BEGIN;" + item_use_statements() + "COMMIT;")) {
    if (conn.in_transaction()) (void)conn.exec_raw("ROLLBACK");
    return AppError::internal("database error: " + e->message);
  }
  return {};
}

Status forget_item_use_triggers(Connection& conn) {
  std::string sql;
  for (const char* table : kLinkTables) {
    for (const char* change : {"_insert", "_delete", "_update"}) {
      sql += std::string("DROP TRIGGER IF EXISTS temp.item_use_") + table + change + ";";
    }
  }
  return conn.exec(sql);
}

Status recount_item_uses(Connection& conn) { return conn.exec(item_use_statements()); }

Result<Connection> open_and_migrate(const std::string& path) {
  {
    // A file we cannot run on is refused before WAL rewrites its header, so it stays byte-identical.
    // This first read is where opening really happens: its failure (not a database, locked
    // beyond the busy timeout, a folder we cannot write) is a database error, not a migration's.
    VK_ASSIGN(Connection probe, Connection::open(path));
    sqlite3_busy_timeout(probe.raw(), kBusyTimeoutMs);
    VK_ASSIGN(int64_t version, probe.query_i64("PRAGMA user_version;"));
    VK_TRY(checked_version_value(version));
  }
  VK_ASSIGN(Connection conn, open_database(path));
  VK_TRY(run_migrations(conn));
  VK_TRY(ensure_query_indexes(conn));
  VK_TRY(ensure_item_use_counts(conn));
  return conn;
}

Status run_migrations(Connection& conn) {
  VK_ASSIGN(int64_t version, checked_schema_version(conn));
  if (version == kSchemaVersion) return {};
  if (auto e = conn.exec_raw("BEGIN DEFERRED")) return migration_error("BEGIN DEFERRED: " + e->message);
  const auto& all = migration_statements();
  for (int64_t m = version + 1; m <= kSchemaVersion; ++m) {
    for (const auto& sql : all[static_cast<size_t>(m - 1)]) {
      if (auto e = conn.exec_raw(sql)) {
        if (conn.in_transaction()) (void)conn.exec_raw("ROLLBACK");
        return migration_error("migration " + std::to_string(m) + " failed: " + sql + ": " + e->message);
      }
    }
  }
  if (auto e = conn.exec_raw("PRAGMA user_version = " + std::to_string(kSchemaVersion))) {
    if (conn.in_transaction()) (void)conn.exec_raw("ROLLBACK");
    return migration_error("PRAGMA user_version: " + e->message);
  }
  if (auto e = conn.exec_raw("COMMIT")) {
    if (conn.in_transaction()) (void)conn.exec_raw("ROLLBACK");
    return migration_error("COMMIT: " + e->message);
  }
  return {};
}

Status recover_open_sessions(Connection& conn) {
  // A session ends at its last heartbeat, or later when the tracker stored activity after it,
  // so that no stored span lies outside its session.
  static const std::string kEnd =
      "MAX(s.last_heartbeat, COALESCE((SELECT MAX(a.ended_at) FROM activity_span a WHERE a.session_id = s.id), 0))";
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_TRY(conn.execute(
      "UPDATE session_segment SET ended_at = (SELECT " + kEnd + " FROM session s WHERE s.id = session_segment.session_id),"
      " updated_at = (SELECT " + kEnd + " FROM session s WHERE s.id = session_segment.session_id)"
      " WHERE ended_at IS NULL AND session_id IN (SELECT id FROM session WHERE ended_at IS NULL)"));
  VK_TRY(conn.execute(
      "UPDATE session AS s SET ended_at = " + kEnd + ", outcome = 'recovered', updated_at = " + kEnd +
      " WHERE s.ended_at IS NULL"));
  return tx.commit();
}

}  // namespace velkin
