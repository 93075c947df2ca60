/*
 * Runs data_delete_all on filled apps and checks what is left in the tables, the in-memory state,
 * the start-at-login registration, the events and the bytes on disk. Fixture rows are loaded
 * first, then open_fixture_session sets up the matching state in memory, then the command runs.
 * The failure test repeats this with one fault per case and expects data and state to be kept.
 * Locks on the connection and on state are released before a command is called, so that test and
 * command do not compete for them.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/data_support.h"
#include "launcher/launches.h"
#include "lib/channel.h"
#include "session/session.h"
#include "shell/shell.h"
#include "tracker/tracker.h"

namespace velkin::testing {
namespace {

// Both ids have to match rows of the fixture: activity is written under this session id, and a
// foreign key refuses a session that does not exist.
const char* kOpenSession = "01HSES00000000000000000002";
const char* kTask = "01HTSK00000000000000000001";

// The fixture's open session, held in memory and tracked, with launches held for it and for none.
void open_fixture_session(TestApp& app) {
  auto& reg = app.host().state();
  hold_session(app, kOpenSession, kTask, 1709639000000, 1709639900000);
  {
    // The block releases the tracker before the launches are locked, so the two locks are never
    // held together here.
    auto t = reg.get<Tracker>()->lock();
    ActivitySpan open;
    open.id = "01HACT00000000000000000030";
    open.session_id = kOpenSession;
    // The span runs from 10 s ago to 1 s ago, and the last observation is also 1 s old. That small
    // gap decides where the span ends when the deletion closes it.
    open.started_at = app.clock().now_ms() - 10000;
    open.ended_at = app.clock().now_ms() - 1000;
    t->open_span = open;
    t->last_sample_at = app.clock().now_ms() - 1000;
  }
  // L1 belongs to the open session and L2 to none. A successful deletion drops both, a failed one
  // keeps both.
  auto l = reg.get<Launches>()->lock();
  (*l)["L1"] = LaunchEntry{LaunchRecord{"L1", kTask, std::nullopt, kOpenSession}, {}};
  (*l)["L2"] = LaunchEntry{LaunchRecord{"L2", kTask, std::nullopt, std::nullopt}, {}};
}

// Spelled out in full, so a stored setting that survives the deletion shows up as a differing
// value.
Json default_settings() {
  return Json::parse(R"({"app.launch_at_login":false,"review.last_shown_date":null,"session.pomodoro_minutes":25,
    "stats.group_by":"project","tracking.idle_minutes":5,"tracking.window_titles":false,
    "ui.right_panel_collapsed":false,"ui.right_panel_tab":"calendar","ui.sidebar_collapsed":false,
    "ui.theme":"system","window.focusbar_position":null})");
}

TEST(DataDeleteAll, EmptiesEveryTableAndResetsTheMirroredState) {
  TestApp app;
  load_all_tables_fixture(app);
  open_fixture_session(app);
  // Registration and theme are both moved away from what the deletion should leave, off and
  // System; otherwise the later checks would pass without any reset.
  app.host().autostart_fake().set_state(true);
  (void)app.host().set_theme(Theme::Dark);
  // Joins the name and SQL of every schema entry in name order, so equal text before and after
  // means that no table, index or trigger was changed. Entries without SQL, such as automatic
  // indexes, give NULL, which group_concat skips.
  const char* kSchema = "SELECT group_concat(name || ':' || sql, ';') FROM (SELECT * FROM sqlite_master ORDER BY name)";
  std::string schema_before;
  {
    auto conn = app.db().lock();
    schema_before = conn->query_optional<std::string>(kSchema, {}, [](const Row& r) { return r.text(0); })->value();
  }

  auto r = app.call("data_delete_all");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value, Json(nullptr));

  {
    auto conn = app.db().lock();
    auto counts = table_counts(*conn);
    // Guards against an empty loop as well. A new table changes this 14 and the counts checked on
    // exported documents; a new schema version changes the 9 below.
    EXPECT_EQ(counts.size(), 14u);
    for (const auto& [table, n] : counts) EXPECT_EQ(n, 0) << table;
    EXPECT_EQ(count_rows(*conn, "PRAGMA user_version"), 9);
    EXPECT_EQ(conn->query_optional<std::string>(kSchema, {}, [](const Row& r) { return r.text(0); })->value(),
              schema_before);
    // The foreign keys are on again: a link to a task that is not there is refused.
    EXPECT_EQ(count_rows(*conn, "PRAGMA foreign_keys"), 1);
    EXPECT_FALSE(conn->exec("INSERT INTO time_block (id, task_id, date, start_minute, end_minute, created_at,"
                            " updated_at) VALUES ('b', 'no-such-task', '2024-03-05', 0, 15, 0, 0)")
                     .ok());
  }
  auto& reg = app.host().state();
  EXPECT_FALSE(reg.get<Sessions>()->lock()->has_value());
  {
    auto t = reg.get<Tracker>()->lock();
    EXPECT_FALSE(t->context.has_value());
    EXPECT_FALSE(t->open_span.has_value());
    EXPECT_TRUE(t->pending_spans.empty());
  }
  EXPECT_TRUE(reg.get<Launches>()->lock()->empty());
  EXPECT_FALSE(app.host().autostart_fake().state());
  EXPECT_EQ(app.host().theme(), Theme::System);

  // The whole list is compared, so an extra event fails too. The order also fixes events[0] as the
  // session event read below.
  ASSERT_EQ(r.event_names(), (std::vector<std::string>{"session://state", "tasks://changed"}));
  EXPECT_EQ(r.events[0].payload["state"], "idle");
  EXPECT_EQ(r.events[0].payload["session_id"], nullptr);

  auto settings = app.call("settings_get");
  ASSERT_TRUE(settings.ok);
  EXPECT_EQ(settings.value, default_settings());

  // An export made afterwards lists all fourteen tables, each empty.
  TempDir out;
  app.host().script_dialog((out.path() / "after.json").string());
  ASSERT_TRUE(app.call("data_export").ok);
  auto doc = Json::parse(read_text_file(out.path() / "after.json"));
  EXPECT_EQ(doc["schema_version"], 9);
  ASSERT_EQ(doc["tables"].size(), 14u);
  // Each table has to be present as an empty array; null or a missing key would not do.
  for (const auto& [table, rows] : doc["tables"].items()) EXPECT_EQ(rows, Json::array()) << table;
}

// Here the fixture's session is open only in the database and no session is held in memory. The
// launch without a session still goes, and the session event is sent all the same.
TEST(DataDeleteAll, WithoutAnOpenSessionOnlyStrayLaunchesGo) {
  TestApp app;
  load_all_tables_fixture(app);
  {
    auto l = app.host().state().get<Launches>()->lock();
    (*l)["L2"] = LaunchEntry{LaunchRecord{"L2", kTask, std::nullopt, std::nullopt}, {}};
  }
  auto r = app.call("data_delete_all");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_TRUE(app.host().state().get<Launches>()->lock()->empty());
  EXPECT_EQ(app.host().autostart_fake().write_count(), 0);  // it was off: left alone
  ASSERT_EQ(r.event_names(), (std::vector<std::string>{"session://state", "tasks://changed"}));
}

TEST(DataDeleteAll, LeavesNothingOfTheRowsReadableInTheFiles) {
  TestApp app;
  // Remembered so that the last checks can show the connection's setting is back at its earlier
  // value, whatever that was.
  int64_t secure_delete = 0;
  {
    auto conn = app.db().lock();
    secure_delete = count_rows(*conn, "PRAGMA secure_delete");
    // Rows over many pages, all of them in the file itself, not only in its log.
    exec_sql(*conn,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
             " INSERT INTO task (id, title, notes, created_at, updated_at)"
             " SELECT printf('01HTSK%020d', i), 'gone-title-' || i, printf('%.300c', 'q') || 'gone-note', 0, 0"
             " FROM n");
    // Moves the logged pages into the database file and empties the log. Without it the main file
    // might never have held the rows, and the search below would prove nothing about it.
    exec_sql(*conn, "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  auto r = app.call("data_delete_all");
  ASSERT_TRUE(r.ok) << r.value;

  // The empty suffix is the database file itself, "-wal" its write-ahead log. SQLite can leave
  // deleted content in free pages and old log frames, so both files are searched as raw bytes.
  for (const char* suffix : {"", "-wal"}) {
    SCOPED_TRACE(suffix);
    std::filesystem::path file = app.db_path().string() + suffix;
    // A log that does not exist counts as empty text, in which nothing is found.
    std::string bytes = std::filesystem::exists(file) ? read_text_file(file) : "";
    EXPECT_EQ(bytes.find("gone-title-"), std::string::npos);
    EXPECT_EQ(bytes.find("gone-note"), std::string::npos);
  }
  auto conn = app.db().lock();
  EXPECT_EQ(count_rows(*conn, "PRAGMA secure_delete"), secure_delete);
  EXPECT_EQ(count_rows(*conn, "PRAGMA foreign_keys"), 1);
}

// A SQL function for a trigger: makes the next start-at-login write fail, so that
// switching the registration back fails too.
void break_login_writes(sqlite3_context* ctx, int, sqlite3_value**) {
  // The user data is the pointer handed over at registration, here the app's autostart fake, which
  // must still exist whenever the trigger fires.
  static_cast<HeadlessAutostart*>(sqlite3_user_data(ctx))->fail_writes("autostart entry is read-only");
  // Returning 1 makes the trigger's WHERE true, so the deletion is aborted right after the writes
  // were set to fail.
  sqlite3_result_int(ctx, 1);
}

// One fault and its expected outcome. arrange runs on an app that already has rows and an open
// session; login_after is the registration expected once the command has failed.
struct FailureCase {
  std::string name;
  std::function<void(TestApp&)> arrange;
  std::string code;
  std::string message;
  bool login_after;
};

// The cases stop the command at different steps: writing activity, reading the registration,
// switching it off, deleting rows, and switching it back on. Each must end with an error, no
// events, and rows, session, launches and theme as they were.
TEST(DataDeleteAll, AFailureDeletesNothing) {
  const std::vector<FailureCase> cases = {
      {"deletion fails, registration restored",
       [](TestApp& app) {
         // With the registration on, the command switches it off before deleting and has to switch
         // it on again after the abort, hence true at the end.
         app.host().autostart_fake().set_state(true);
         auto conn = app.db().lock();
         // On task, the third step: the first two have already run inside the transaction.
         exec_sql(*conn, "CREATE TEMP TRIGGER block BEFORE DELETE ON task BEGIN SELECT RAISE(ABORT, 'blocked'); END");
       },
       "invalid", "constraint violated: blocked", true},
      {"deletion and the restore fail",
       [](TestApp& app) {
         app.host().autostart_fake().set_state(true);
         auto conn = app.db().lock();
         // SQLite functions belong to one connection, so this is registered on the app's own,
         // where the trigger will run.
         ASSERT_EQ(sqlite3_create_function(conn->raw(), "break_login_writes", 0, SQLITE_UTF8,
                                           &app.host().autostart_fake(), break_login_writes, nullptr, nullptr),
                   SQLITE_OK);
         // Writes start to fail only when the first task row is about to go, after the
         // registration was switched off. Failing them earlier would stop the command at the
         // switch-off, which is a separate case. As the restore fails too, the registration stays
         // off, the code becomes internal and both messages are joined.
         exec_sql(*conn,
                  "CREATE TEMP TRIGGER block BEFORE DELETE ON task"
                  " BEGIN SELECT RAISE(ABORT, 'blocked') WHERE break_login_writes(); END");
       },
       "internal", "constraint violated: blocked; restoring launch at login: autostart entry is read-only", false},
      {"deletion fails with the registration off",
       [](TestApp& app) {
         // The registration was never on, so there is nothing to restore and the message holds the
         // database error alone.
         auto conn = app.db().lock();
         exec_sql(*conn,
                  "CREATE TEMP TRIGGER block BEFORE DELETE ON item BEGIN SELECT RAISE(ABORT, 'no'); END");
       },
       "invalid", "constraint violated: no", false},
      {"registration cannot be read",
       [](TestApp& app) {
         app.host().autostart_fake().set_state(true);
         // State is set before reads are made to fail. The command stops without touching the
         // registration, so it is still on.
         app.host().autostart_fake().fail_reads("no autostart folder");
       },
       "internal", "no autostart folder", true},
      {"registration cannot be switched off",
       [](TestApp& app) {
         app.host().autostart_fake().set_state(true);
         app.host().autostart_fake().fail_writes("autostart entry is read-only");
       },
       "internal", "autostart entry is read-only", true},
      {"activity cannot be written",
       [](TestApp& app) {
         // Activity waiting in memory is written before the deletion while foreign keys are
         // enforced, so this span is refused and the command ends there.
         auto t = app.host().state().get<Tracker>()->lock();
         ActivitySpan orphan;  // of a session that does not exist
         orphan.id = "01HACT00000000000000000040";
         orphan.session_id = "no-such-session";
         t->pending_spans.push_back(orphan);
       },
       "invalid", "constraint violated: FOREIGN KEY constraint failed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh app for each case, since triggers and scripted failures would otherwise reach the
    // next one.
    TestApp app;
    load_all_tables_fixture(app);
    open_fixture_session(app);
    std::map<std::string, int64_t> before;
    {
      auto conn = app.db().lock();
      // Taken before arrange. Its triggers are temporary and not listed in sqlite_master, so they
      // cannot disturb the comparison.
      before = table_counts(*conn);
    }
    c.arrange(app);
    (void)app.host().set_theme(Theme::Dark);

    auto r = app.call("data_delete_all");
    EXPECT_EQ(r.error_code(), c.code) << r.value;
    EXPECT_EQ(r.message(), c.message);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(app.host().autostart_fake().state(), c.login_after);

    auto conn = app.db().lock();
    EXPECT_FALSE(conn->in_transaction());
    EXPECT_EQ(count_rows(*conn, "PRAGMA foreign_keys"), 1);
    // The fixture has 2 activity spans. With the flushed one there are 3, and min(3, 2) = 2
    // matches; a lost row would give min(1, 2) = 1 and still fail.
    auto after = table_counts(*conn);
    // A successful close of the open span may add that one span; nothing is taken away.
    after["activity_span"] = std::min(after["activity_span"], before["activity_span"]);
    EXPECT_EQ(after, before);
    // The connection is given back before session and launches are locked, so they are not held
    // together.
    conn.unlock();
    auto& reg = app.host().state();
    EXPECT_TRUE(reg.get<Sessions>()->lock()->has_value());
    EXPECT_EQ(reg.get<Launches>()->lock()->size(), 2u);
    EXPECT_EQ(app.host().theme(), Theme::Dark);
  }
}

// The blocked deletion is rolled back, yet the span stays in the table, which shows that it was
// written outside the deletion's transaction. Its end moves from 1 s ago to now.
TEST(DataDeleteAll, ClosesAndWritesTheOpenSpanBeforeDeleting) {
  // With the deletion blocked, the flushed span is what remains to be seen.
  TestApp app;
  load_all_tables_fixture(app);
  open_fixture_session(app);
  {
    auto conn = app.db().lock();
    // A temporary trigger lives on one connection; it works because the command deletes through
    // the same one.
    exec_sql(*conn, "CREATE TEMP TRIGGER block BEFORE DELETE ON task BEGIN SELECT RAISE(ABORT, 'blocked'); END");
  }
  auto r = app.call("data_delete_all");
  ASSERT_EQ(r.message(), "constraint violated: blocked");
  auto conn = app.db().lock();
  // The last observation is 1 s old, so the span closes at now.
  EXPECT_EQ(count_rows(*conn, "SELECT ended_at FROM activity_span WHERE id = '01HACT00000000000000000030'"),
            app.clock().now_ms());
}

TEST(DataDeleteAll, DropsAFocusBarMoveNotYetSaved) {
  TestApp app;
  auto shell = app.host().state().get<Shell>();
  ASSERT_TRUE(shell);
  // Puts a move in the worker's queue. If it were saved after the deletion, a setting row would
  // appear in the emptied database.
  ASSERT_TRUE(shell->messages.send(shell_message::Moved{300, 200}));

  auto r = app.call("data_delete_all");
  ASSERT_TRUE(r.ok) << r.value;

  // Flush saves whatever the worker still holds; the move must be gone by now.
  auto [reply, answered] = StopChannel::make();
  ASSERT_TRUE(shell->messages.send(shell_message::Flush{std::move(reply)}));
  // Blocks until the worker has answered the flush. Counting earlier could miss a row that was
  // still to be saved.
  ASSERT_TRUE(answered.recv().has_value());
  auto conn = app.db().lock();
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM setting"), 0);
}

TEST(DataDeleteAll, GoesOnWhenTheShellWorkerHasEnded) {
  TestApp app;
  load_all_tables_fixture(app);
  auto shell = app.host().state().get<Shell>();
  ASSERT_TRUE(shell->messages.send(shell_message::Stop{}));
  // Sending Stop only asks the worker to end; the join makes sure it has ended before the command
  // runs. The lock w is held until the if statement is over.
  if (auto w = shell->worker.lock(); w->has_value() && (*w)->joinable()) (*w)->join();

  auto r = app.call("data_delete_all");
  ASSERT_TRUE(r.ok) << r.value;
  auto conn = app.db().lock();
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM task"), 0);
}

}  // namespace
}  // namespace velkin::testing
