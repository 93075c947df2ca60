#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "db/db.h"
#include "db/migrations.h"
#include "support/test_app.h"

namespace velkin {
namespace {

using testing::count_rows;
using testing::exec_sql;
using testing::TempDir;

// Binary mode keeps the bytes untranslated, which the byte-for-byte comparisons below depend on. A
// file that can't be opened gives an empty string and no failure here, so a mistyped fixture name
// shows up later, as a database without tables.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// VELKIN_SOURCE_DIR comes from the build, so the fixtures are found relative to the source tree
// and the compile fails if it is not defined.
std::string fixture(const std::string& name) {
  return read_file(std::filesystem::path(VELKIN_SOURCE_DIR) / "tests/fixtures/migrations" / name);
}

// A database file built from a fixture's SQL, the way an older program left it.
std::string make_db(const TempDir& dir, const std::string& sql, const std::string& name = "velkin.db") {
  auto path = (dir.path() / name).string();
  auto c = Connection::open(path);
  // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value and so can't be used
  // in a function that returns a string.
  EXPECT_TRUE(c.ok());
  exec_sql(*c, sql);
  // The connection ends with this function, so callers open, or read the bytes of, a file that no
  // connection of the test still holds.
  return path;
}

// SQLite's own tables, such as sqlite_sequence, are filtered out because they are not part of the
// schema under test. Ordering by name lets the result be compared directly with kTables.
std::vector<std::string> table_names(Connection& c) {
  auto r = c.query_all<std::string>(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {},
      [](const Row& row) { return row.text(0); });
  EXPECT_TRUE(r.ok());
  // EXPECT_TRUE does not stop the function, so a failed query must not be dereferenced here; the
  // empty list then fails the caller's comparison as well.
  return r.ok() ? *r : std::vector<std::string>{};
}

std::vector<std::string> column_names(Connection& c, const std::string& table) {
  auto r = c.query_all<std::string>("SELECT name FROM pragma_table_info(?1) ORDER BY cid", {table},
                                    [](const Row& row) { return row.text(0); });
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : std::vector<std::string>{};
}

// The comparison with table_names is order-sensitive, so a new table has to go in at its sorted
// place: "session_segment" stands before "setting" because 's' sorts before 't' in the third
// letter.
const std::vector<std::string> kTables = {"activity_span", "checklist_item", "item", "project",
                                          "project_item",  "recurrence",     "recurrence_checklist_item",
                                          "recurrence_item", "session",      "session_segment",
                                          "setting",       "task",           "task_item", "time_block"};

TEST(Migrations, EmptyFileReachesTheCurrentSchema) {
  TempDir dir;
  auto conn = open_and_migrate((dir.path() / "velkin.db").string());
  ASSERT_TRUE(conn.ok()) << display_app_error(conn.error());
  EXPECT_EQ(*conn->query_i64("PRAGMA user_version"), 9);
  // query_optional nests two wrappers: the first star opens the Result and the second the optional
  // row.
  auto mode = conn->query_optional<std::string>("PRAGMA journal_mode", {}, [](const Row& r) { return r.text(0); });
  EXPECT_EQ(**mode, "wal");
  // SQLite keeps this switch per connection and not in the file, so it shows what open_and_migrate
  // did to this connection. The WAL mode checked above is stored in the file itself.
  EXPECT_EQ(*conn->query_i64("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(table_names(*conn), kTables);
  // The order matters as well as the names: an INSERT without a column list fills columns by
  // position.
  EXPECT_EQ(column_names(*conn, "task"),
            (std::vector<std::string>{"id", "title", "notes", "status", "sort_order", "planned_minutes", "next_step",
                                      "completed_at", "created_at", "updated_at", "project_id", "scheduled_date",
                                      "day_order", "review_left_date", "recurrence_id", "occurrence_date",
                                      "overdue_dismissed_for"}));
  EXPECT_EQ(column_names(*conn, "project"), (std::vector<std::string>{"id", "name", "notes", "color", "status",
                                                                       "created_at", "updated_at", "sort_order"}));
  // The version 2 test inserts a link by position, and this is the order its seven values follow.
  EXPECT_EQ(column_names(*conn, "task_item"), (std::vector<std::string>{"id", "task_id", "item_id", "sort_order",
                                                                         "enabled", "created_at", "updated_at"}));
}

// The read indexes come at open, beside the numbered migrations: the version, the tables
// and a file that already has them stay as they are.
TEST(Migrations, ReadIndexesAreAddedAtOpenWithoutANewVersion) {
  TempDir dir;
  auto path = (dir.path() / "velkin.db").string();
  // Counting by the idx_q_ prefix takes in current and outdated read indexes alike, so a leftover
  // raises the number.
  auto index_count = [](Connection& c) {
    return count_rows(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_q_%'");
  };
  {
    auto c = open_and_migrate(path);
    ASSERT_TRUE(c.ok()) << display_app_error(c.error());
    EXPECT_EQ(index_count(*c), 13);
    // As an earlier build leaves the file: the same version without them.
    auto names = c->query_all<std::string>("SELECT name FROM sqlite_master WHERE name LIKE 'idx_q_%'", {},
                                           [](const Row& r) { return r.text(0); });
    // The names are read out completely before the first DROP, because SQLite refuses to drop an
    // index while a SELECT on the same connection is still stepping.
    ASSERT_TRUE(names.ok());
    for (const auto& name : *names) ASSERT_TRUE(c->execute("DROP INDEX " + name).ok());
    // The larger ones earlier builds make: replaced, not kept beside.
    for (const char* sql : {"CREATE INDEX idx_q_task_completed_rows ON task(completed_at, id, title, notes)"
                            " WHERE status IN ('done','archived')",
                            "CREATE INDEX idx_q_task_completed ON task(completed_at, id) WHERE status IN ('done','archived')",
                            "CREATE INDEX idx_q_task_project_status ON task(project_id, status)",
                            "CREATE INDEX idx_q_task_done ON task(status, completed_at)",
                            "CREATE INDEX idx_q_task_project_of ON task(id, project_id)",
                            "CREATE INDEX idx_q_task_title_of ON task(id, title)"}) {
      ASSERT_TRUE(c->execute(sql).ok()) << sql;
    }
  }
  auto c = open_and_migrate(path);
  ASSERT_TRUE(c.ok()) << display_app_error(c.error());
  // Both halves are needed: the thirteen dropped indexes are back and the six outdated ones are
  // gone. Had the six been kept beside the new ones, the count would be 19.
  EXPECT_EQ(index_count(*c), 13);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('idx_q_task_completed_rows',"
                           " 'idx_q_task_completed', 'idx_q_task_project_status', 'idx_q_task_done', 'idx_q_task_project_of',"
                           " 'idx_q_task_title_of')"),
            0);
  EXPECT_EQ(*c->query_i64("PRAGMA user_version"), 9);
  EXPECT_EQ(table_names(*c), kTables);
  // Called directly on a file that already has its indexes, it must succeed and add nothing, since
  // it runs at each open.
  ASSERT_TRUE(ensure_query_indexes(*c).ok());
  EXPECT_EQ(index_count(*c), 13);
}

TEST(Migrations, CurrentFileRunsNothing) {
  TempDir dir;
  auto path = (dir.path() / "velkin.db").string();
  { ASSERT_TRUE(open_and_migrate(path).ok()); }
  // A marker table no migration knows of: a second run must not stumble over or touch it.
  {
    // This plain connection closes with its block, so the marker is committed and the file
    // released before the second open_and_migrate.
    auto c = Connection::open(path);
    exec_sql(*c, "CREATE TABLE marker (x); INSERT INTO marker VALUES (1);");
  }
  auto c = open_and_migrate(path);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM marker"), 1);
  EXPECT_EQ(*c->query_i64("PRAGMA user_version"), 9);
}

TEST(Migrations, NewerOrNegativeVersionIsRefusedAndLeftByteIdentical) {
  // 10 is the first version above the current one, 250 is far beyond it, and -1 is possible
  // because SQLite stores user_version as a signed number.
  for (int version : {10, 250, -1}) {
    TempDir dir;
    auto path = make_db(dir, "CREATE TABLE future (x); INSERT INTO future VALUES ('kept'); PRAGMA user_version = " +
                                 std::to_string(version) + ";");
    std::string before = read_file(path);
    auto c = open_and_migrate(path);
    ASSERT_FALSE(c.ok()) << version;
    EXPECT_EQ(c.error().kind(), AppError::Kind::Internal);
    // rfind with position 0 tests for a prefix: it can match at the start of the text and nowhere
    // else.
    EXPECT_EQ(c.error().text().rfind("migration error: ", 0), 0u) << c.error().text();
    // The exact wording is pinned for versions that are too high; for -1 just the prefix and the
    // error kind are.
    if (version > 9) {
      EXPECT_EQ(c.error().text(),
                "migration error: Attempt to migrate a database with a migration number that is too high");
    }
    // Switching to WAL would rewrite bytes in the file header, so equal bytes also show that the
    // version is checked before the journal mode is changed.
    EXPECT_EQ(read_file(path), before) << version;
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << version;
  }
}

TEST(Migrations, AFileThatIsNotADatabaseIsADatabaseError) {
  TempDir dir;
  auto path = dir.path() / "velkin.db";
  {
    std::ofstream out(path, std::ios::binary);
    // 4096 bytes without SQLite's header. SQLite reads the file lazily, so the problem appears at
    // the first real access and not necessarily when the handle is opened.
    out << std::string(4096, 'x');
  }
  auto c = open_and_migrate(path.string());
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().kind(), AppError::Kind::Internal);
  // The prefix is "database error", not "migration error": the file is turned down as unreadable
  // and not as a schema that could not be brought forward.
  EXPECT_EQ(display_app_error(c.error()), "database error: file is not a database");
  EXPECT_EQ(read_file(path), std::string(4096, 'x'));
}

TEST(Migrations, AFirstStartWaitsForAnotherHoldersLock) {
  TempDir dir;
  auto path = (dir.path() / "velkin.db").string();
  // Another program holds the new, still empty file locked and lets go a little later.
  auto other = Connection::open(path);
  ASSERT_TRUE(other.ok());
  // The CREATE commits by itself. The INSERT stays inside the exclusive transaction, which in
  // rollback-journal mode keeps other connections from even reading until the COMMIT.
  exec_sql(*other, "CREATE TABLE other (x); BEGIN EXCLUSIVE; INSERT INTO other VALUES (1);");
  std::thread holder([&] {
    // The pause has to stay shorter than the time open_and_migrate is willing to wait for a lock,
    // or the open fails with a busy error.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    exec_sql(*other, "COMMIT");
  });
  auto c = open_and_migrate(path);
  // Joined before the first ASSERT, because an early return with a joinable std::thread would end
  // the whole test program. Until then the holder thread alone may use the other connection.
  holder.join();
  ASSERT_TRUE(c.ok()) << display_app_error(c.error());
  EXPECT_EQ(*c->query_i64("PRAGMA user_version"), 9);
}

TEST(Migrations, FromVersion2DropsTombstonesAndRetiredFeatures) {
  TempDir dir;
  auto path = make_db(dir, fixture("v2.sql"));
  auto c = open_and_migrate(path);
  ASSERT_TRUE(c.ok()) << display_app_error(c.error());
  EXPECT_EQ(*c->query_i64("PRAGMA user_version"), 9);
  EXPECT_EQ(table_names(*c), kTables);  // day_log is gone
  // The tombstoned task went with its sessions, segments, spans and links.
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM task"), 1);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM task WHERE id = 'T2'"), 0);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM session WHERE task_id = 'T2'"), 0);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM session_segment WHERE id = 'G2'"), 0);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM activity_span WHERE id = 'A2'"), 0);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM task_item WHERE id = 'L3'"), 0);
  // The tombstoned session went, the live one stayed.
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM session"), 1);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM session_segment"), 1);
  // The tombstoned item went with its links; its spans stay, pointing at nothing.
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM item"), 1);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM task_item"), 1);
  // The span is kept because the time was still spent; just its reference to the deleted item is
  // cleared to NULL.
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM activity_span WHERE id = 'A1' AND item_id IS NULL"), 1);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM activity_span"), 2);
  // No tombstone columns remain, and the retired setting is gone while others stay.
  for (const char* t : {"task", "item", "task_item", "session"}) {
    auto cols = column_names(*c, t);
    EXPECT_EQ(std::count(cols.begin(), cols.end(), "deleted_at"), 0) << t;
  }
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM setting WHERE key = 'session.default_mode'"), 0);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM setting WHERE key = 'session.pomodoro_minutes'"), 1);
  // The kept task kept its values, with the planning columns at their defaults.
  auto row = c->query_optional<std::string>(
      "SELECT title || '|' || sort_order || '|' || day_order || '|' || IFNULL(project_id, '-') FROM task", {},
      [](const Row& r) { return r.text(0); });
  // SQLite writes REAL values with a decimal point when joining them to text, hence 1024.0 and
  // 0.0. IFNULL is needed because one NULL operand would turn the whole joined string into NULL.
  EXPECT_EQ(**row, "Write report|1024.0|0.0|-");
  // The unique index now covers every row.
  auto dup = c->execute("INSERT INTO task_item VALUES ('L9', 'T1', 'I1', 0, 1, 1, 1)");
  ASSERT_FALSE(dup.ok());
  // Unique, CHECK and foreign key refusals share this prefix; SQLite's own text behind it tells
  // them apart.
  EXPECT_EQ(dup.error().text().rfind("constraint violated: ", 0), 0u);
}

TEST(Migrations, FromVersion4RecoloursGreyAndOrdersProjects) {
  TempDir dir;
  auto path = make_db(dir, fixture("v4.sql"));
  auto c = open_and_migrate(path);
  ASSERT_TRUE(c.ok()) << display_app_error(c.error());
  auto rows = c->query_all<std::string>(
      "SELECT id || ':' || name || ':' || color || ':' || sort_order FROM project ORDER BY sort_order", {},
      [](const Row& r) { return r.text(0); });
  // Worked order: folding case gives alpha, Alpha, Beta, mid, Zed, numbered 1.0 to 5.0. A plain
  // byte comparison would put Alpha, Beta and Zed ahead of alpha and mid. The tie between P2 and
  // P4 falls to the smaller id.
  ASSERT_TRUE(rows.ok());
  // Blue twice and green once: purple is the least-used key, for both grey projects.
  // Names fold ASCII case only; alpha and Alpha tie and go by id.
  EXPECT_EQ(*rows, (std::vector<std::string>{"P2:alpha:green:1.0", "P4:Alpha:blue:2.0", "P3:Beta:blue:3.0",
                                               "P1:mid:purple:4.0", "P5:Zed:purple:5.0"}));
  // Planning data survives.
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM time_block WHERE task_id = 'T1' AND start_minute = 540"), 1);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM task WHERE project_id = 'P5' AND scheduled_date = '2024-03-05'"), 1);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM setting WHERE key = 'ui.theme'"), 1);
}

TEST(Migrations, FromVersion5OnlyRunsWhatIsMissing) {
  TempDir dir;
  auto path = make_db(dir, fixture("v5.sql"));
  auto c = open_and_migrate(path);
  // The file starts past the recolouring step, so P6 must come out still gray, whereas the version
  // 4 test expects no grey project to be left.
  ASSERT_TRUE(c.ok()) << display_app_error(c.error());
  auto rows = c->query_all<std::string>("SELECT id || ':' || color || ':' || sort_order FROM project ORDER BY sort_order",
                                        {}, [](const Row& r) { return r.text(0); });
  // Migration 5 already ran on this file, so a grey project left in it stays grey.
  // NOCASE folds ASCII only: "Ä" sorts after every ASCII letter.
  EXPECT_EQ(*rows, (std::vector<std::string>{"P2:green:1.0", "P4:purple:2.0", "P3:blue:3.0", "P6:gray:4.0"}));
  EXPECT_EQ(table_names(*c), kTables);
}

TEST(Migrations, FromVersion6KeepsDataAndAddsTheRest) {
  TempDir dir;
  auto path = make_db(dir, fixture("v6.sql"));
  auto c = open_and_migrate(path);
  ASSERT_TRUE(c.ok()) << display_app_error(c.error());
  EXPECT_EQ(*c->query_i64("PRAGMA user_version"), 9);
  // Rows that existed before the recurrence columns hold NULL in them, so no old task counts as an
  // occurrence or as dismissed.
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM task WHERE recurrence_id IS NULL AND occurrence_date IS NULL"
                           " AND overdue_dismissed_for IS NULL"),
            2);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM project WHERE sort_order IN (1.0, 2.0)"), 2);
  // Two tasks of one rule on one day collide; tasks without a rule never do.
  exec_sql(*c,
           "INSERT INTO recurrence (id, freq, start_date, generated_through, title, created_at, updated_at)"
           " VALUES ('R1', 'daily', '2024-03-01', '2024-03-01', 'Daily', 1, 1)");
  ASSERT_TRUE(c->execute("UPDATE task SET recurrence_id = 'R1', occurrence_date = '2024-03-05' WHERE id = 'T1'").ok());
  // The refused statement changes nothing, so T2 still has a NULL recurrence_id afterwards. The
  // last update therefore gives T2 the same date as T1 but no rule, and that pair is allowed.
  auto clash = c->execute("UPDATE task SET recurrence_id = 'R1', occurrence_date = '2024-03-05' WHERE id = 'T2'");
  ASSERT_FALSE(clash.ok());
  EXPECT_EQ(clash.error().kind(), AppError::Kind::Invalid);
  ASSERT_TRUE(c->execute("UPDATE task SET occurrence_date = '2024-03-05' WHERE id = 'T2'").ok());
}

TEST(Migrations, AFailingMigrationLeavesTheFileAtItsVersion) {
  TempDir dir;
  // An index that already holds the name migration 7 needs makes that migration fail.
  auto path = make_db(dir, fixture("v6.sql") + "\nCREATE INDEX idx_checklist_task ON task(title);");
  auto c = open_and_migrate(path);
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().kind(), AppError::Kind::Internal);
  EXPECT_EQ(c.error().text().rfind("migration error: ", 0), 0u);
  // The message has to carry SQLite's own text, since the index name is what tells a reader which
  // object stood in the way.
  EXPECT_NE(c.error().text().find("idx_checklist_task"), std::string::npos) << c.error().text();
  // A plain connection, because open_and_migrate would try the failing migration again. Version 6,
  // no checklist_item table and both tasks together show that nothing was half applied.
  auto check = Connection::open(path);
  EXPECT_EQ(*check->query_i64("PRAGMA user_version"), 6);
  EXPECT_EQ(count_rows(*check, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'checklist_item'"), 0);
  EXPECT_EQ(count_rows(*check, "SELECT COUNT(*) FROM task"), 2);
}

TEST(Schema, ConstraintsRefuseBadRows) {
  TempDir dir;
  auto c = open_and_migrate((dir.path() / "velkin.db").string());
  ASSERT_TRUE(c.ok());
  exec_sql(*c, "INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 't', 1, 1)");
  // The id is built from the two minutes, as in "60-70", so blocks with different times don't
  // collide on the key and a refusal comes from the minutes.
  auto block = [&](int start, int end) {
    return c->execute("INSERT INTO time_block VALUES (?1, 'T', '2024-03-05', ?2, ?3, 1, 1)",
                      {std::to_string(start) + "-" + std::to_string(end), start, end});
  };
  // The last quarter hour of a day: 1440, midnight, is allowed as an end.
  EXPECT_TRUE(block(1425, 1440).ok());
  // The accepted and refused blocks outline the rule: 1430-1445 runs past midnight and is off the
  // 15-minute grid, 10-60 has its start off the grid, 60-70 has its end off it, 120-120 is empty
  // and -15-30 starts before the day does.
  for (auto [s, e] : {std::pair{1430, 1445}, {10, 60}, {60, 70}, {120, 120}, {-15, 30}}) {
    auto r = block(s, e);
    ASSERT_FALSE(r.ok()) << s << "-" << e;
    EXPECT_EQ(r.error().kind(), AppError::Kind::Invalid);
    EXPECT_EQ(r.error().text().rfind("constraint violated: CHECK constraint failed", 0), 0u) << r.error().text();
  }
  auto fk = c->execute("INSERT INTO checklist_item (id, task_id, text, created_at, updated_at) VALUES ('C', 'nope', 'x', 1, 1)");
  ASSERT_FALSE(fk.ok());
  // The whole error is compared here, kind and text, so a missing parent task is reported as bad
  // input and not as an internal failure.
  EXPECT_EQ(fk.error(), AppError::invalid("constraint violated: FOREIGN KEY constraint failed"));
}

TEST(Recovery, OpenSessionsEndAtTheirLastHeartbeat) {
  TempDir dir;
  auto c = open_and_migrate((dir.path() / "velkin.db").string());
  ASSERT_TRUE(c.ok());
  // OPEN has one closed and one running segment, and DONE has a segment without an end inside a
  // finished session. That separates closing what belongs to an open session from closing whatever
  // lacks an end.
  exec_sql(*c, R"(
    INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 't', 1, 1);
    INSERT INTO session (id, task_id, mode, started_at, ended_at, last_heartbeat, outcome, handoff_note, created_at, updated_at)
      VALUES ('OPEN', 'T', 'open', 1000, NULL, 31000, NULL, 'keep me', 1000, 31000),
             ('DONE', 'T', 'open', 100, 500, 500, 'done', NULL, 100, 500);
    INSERT INTO session_segment (id, session_id, started_at, ended_at, created_at, updated_at)
      VALUES ('G1', 'OPEN', 1000, 2000, 1000, 2000),
             ('G2', 'OPEN', 3000, NULL, 3000, 3000),
             ('G3', 'DONE', 100, NULL, 100, 100);
  )");
  ASSERT_TRUE(recover_open_sessions(*c).ok());
  auto s = c->query_optional<std::string>(
      "SELECT ended_at || ':' || outcome || ':' || updated_at || ':' || handoff_note FROM session WHERE id = 'OPEN'", {},
      [](const Row& r) { return r.text(0); });
  // updated_at takes the heartbeat time and not the time of recovery, so the result does not
  // depend on when the program starts again.
  EXPECT_EQ(**s, "31000:recovered:31000:keep me");
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM session_segment WHERE id = 'G2' AND ended_at = 31000 AND updated_at = 31000"), 1);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM session_segment WHERE id = 'G1' AND ended_at = 2000"), 1);
  // Segments of sessions that had already ended are left alone.
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM session_segment WHERE id = 'G3' AND ended_at IS NULL"), 1);
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM session WHERE id = 'DONE' AND outcome = 'done' AND ended_at = 500"), 1);
  // A second run finds nothing to do.
  ASSERT_TRUE(recover_open_sessions(*c).ok());
  // Recovery selects by a missing ended_at and fills it in, which is why a repeated run has
  // nothing left to change.
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM session WHERE ended_at IS NULL"), 0);
}

TEST(Recovery, ASessionEndsNoEarlierThanItsLastStoredSpan) {
  TempDir dir;
  auto c = open_and_migrate((dir.path() / "velkin.db").string());
  ASSERT_TRUE(c.ok());
  // LATE: the tracker wrote activity 15 s past the last heartbeat; EARLY: its spans end before it.
  exec_sql(*c, R"(
    INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 't', 1, 1);
    INSERT INTO session (id, task_id, mode, started_at, ended_at, last_heartbeat, outcome, created_at, updated_at)
      VALUES ('LATE', 'T', 'open', 1000, NULL, 31000, NULL, 1000, 31000),
             ('EARLY', 'T', 'open', 1000, NULL, 61000, NULL, 1000, 61000);
    INSERT INTO session_segment (id, session_id, started_at, ended_at, created_at, updated_at)
      VALUES ('GL', 'LATE', 1000, NULL, 1000, 1000), ('GE', 'EARLY', 1000, NULL, 1000, 1000);
    INSERT INTO activity_span (id, session_id, started_at, ended_at, is_idle)
      VALUES ('A1', 'LATE', 1000, 20000, 0), ('A2', 'LATE', 20000, 46000, 1), ('A3', 'EARLY', 1000, 40000, 0);
  )");
  // The end is the later of the heartbeat and the last span's end. For LATE that is max(31000,
  // 46000) = 46000, and the span that decides it is an idle one; for EARLY it is max(61000, 40000)
  // = 61000.
  ASSERT_TRUE(recover_open_sessions(*c).ok());
  // A failed query and a missing row both become "(none)", so the comparison prints a readable
  // difference where dereferencing an empty value would be undefined.
  auto row = [&](const std::string& sql) {
    auto v = c->query_optional<std::string>(sql, {}, [](const Row& r) { return r.text(0); });
    return v && *v ? **v : std::string("(none)");
  };
  // last_heartbeat stays at 31000: recovery sets the end but does not pretend that a later
  // heartbeat was received.
  EXPECT_EQ(row("SELECT ended_at || ':' || updated_at || ':' || last_heartbeat || ':' || outcome FROM session WHERE id = 'LATE'"),
            "46000:46000:31000:recovered");
  EXPECT_EQ(row("SELECT ended_at || ':' || updated_at FROM session_segment WHERE id = 'GL'"), "46000:46000");
  EXPECT_EQ(row("SELECT ended_at || ':' || outcome FROM session WHERE id = 'EARLY'"), "61000:recovered");
  EXPECT_EQ(row("SELECT ended_at || '' FROM session_segment WHERE id = 'GE'"), "61000");
  // The rule behind both cases: no stored span may reach past the end of its session.
  EXPECT_EQ(count_rows(*c, "SELECT COUNT(*) FROM activity_span a JOIN session s ON s.id = a.session_id"
                           " WHERE a.ended_at > s.ended_at"), 0);
}

}  // namespace
}  // namespace velkin
