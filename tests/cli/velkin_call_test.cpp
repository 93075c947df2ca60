/*
 * Runs the velkin-call executable as a child process and checks the text it prints and the status
 * it exits with. Every test goes through one runner, which feeds a script on standard input and
 * points the program at a temporary data folder. State passes from one run to the next through
 * that folder alone. A test that needs its own rows first runs an empty script so that the tables
 * exist, then inserts over its own connection, then runs the script under test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "db/db.h"
#include "support/test_app.h"

namespace velkin {
namespace {

using testing::TempDir;

struct Run {
  // Holds standard output and standard error together, in the order they reached the pipe.
  std::string out;
  int status = 0;
};

// Runs velkin-call with the script on standard input.
Run run_harness(const std::filesystem::path& data_dir, const std::string& script, const std::string& extra = "") {
  TempDir tmp;
  auto script_path = tmp.path() / "script.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell opens it.
  std::ofstream(script_path) << script;
  // Single quotes keep paths with spaces whole. The extra text goes in unquoted, so the shell
  // splits it into separate options. Sending standard error to the pipe lets the tests see
  // start-up diagnostics too.
  std::string cmd = std::string(VELKIN_CALL_PATH) + " --data-dir '" + data_dir.string() + "' " + extra + " < '" +
                    script_path.string() + "' 2>&1";
  Run r;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  // Reading until end of file before pclose matters: a child with more output than the pipe holds
  // would otherwise block while this process waits for it.
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  // An exit with code 2 gives 2. A process ended by a signal has no exit code and becomes -1,
  // which matches none of the codes the tests expect.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The script has six calls and the output six lines; the clock, window and visible lines print
// nothing. The final settings_get leaves out its arguments and is answered just as with an empty
// object.
TEST(VelkinCall, SettingsRoundTripThroughTheRealCore) {
  TempDir dir;
  auto data = dir.path() / "v";
  auto r = run_harness(data,
                       "# comments and blank lines are skipped\n\n"
                       "call settings_get {}\n"
                       "clock 1709640000000\n"
                       "call settings_set {\"key\":\"session.pomodoro_minutes\",\"value\":50}\n"
                       "call settings_set {\"key\":\"session.pomodoro_minutes\",\"value\":50.0}\n"
                       "call settings_set {\"key\":\"ui.theme\"}\n"
                       "call no_such_command\n"
                       "window focusbar\n"
                       "visible focusbar true\n"
                       "call settings_get\n");
  // Failed calls are ordinary answers: the run still ends with 0 after one err line and two
  // refused lines.
  EXPECT_EQ(r.status, 0) << r.out;
  // The whole text is compared, so key order counts as well. The minutes go from 25 to 50, and
  // 50.0 is turned down although it equals 50, because the setting takes an integer. An err line
  // carries a code from the command, while a refused line means that the arguments or the command
  // name did not fit.
  EXPECT_EQ(r.out,
            "ok {\"app.launch_at_login\":false,\"review.last_shown_date\":null,\"session.pomodoro_minutes\":25,"
            "\"stats.group_by\":\"project\",\"tracking.idle_minutes\":5,\"tracking.window_titles\":false,"
            "\"ui.right_panel_collapsed\":false,\"ui.right_panel_tab\":\"calendar\",\"ui.sidebar_collapsed\":false,"
            "\"ui.theme\":\"system\",\"window.focusbar_position\":null}\n"
            "ok null\n"
            "err {\"code\":\"invalid\",\"message\":\"invalid value for 'session.pomodoro_minutes'\"}\n"
            "refused \"invalid args `value` for command `settings_set`: command settings_set missing required key value\"\n"
            "refused \"Command no_such_command not found\"\n"
            "ok {\"app.launch_at_login\":false,\"review.last_shown_date\":null,\"session.pomodoro_minutes\":50,"
            "\"stats.group_by\":\"project\",\"tracking.idle_minutes\":5,\"tracking.window_titles\":false,"
            "\"ui.right_panel_collapsed\":false,\"ui.right_panel_tab\":\"calendar\",\"ui.sidebar_collapsed\":false,"
            "\"ui.theme\":\"system\",\"window.focusbar_position\":null}\n");
  auto c = Connection::open((data / "velkin.db").string());
  // A new database ends at version 9. A migration that raises it must change this number and also
  // the 10 in the start-up failure test, which has to stay above it.
  EXPECT_EQ(*c->query_i64("PRAGMA user_version"), 9);
  // SQLite keeps write-ahead logging as a property of the database file, so a later connection can
  // read it back.
  auto mode = c->query_optional<std::string>("PRAGMA journal_mode", {}, [](const Row& row) { return row.text(0); });
  EXPECT_EQ(**mode, "wal");
  // The timestamp equals the script's clock line, which shows that the write took its time from
  // the script and not from the system.
  EXPECT_EQ(testing::count_rows(*c, "SELECT COUNT(*) FROM setting WHERE key = 'session.pomodoro_minutes' AND updated_at = 1709640000000"), 1);
}

TEST(VelkinCall, StartUpFailureEndsWithTheDiagnostic) {
  TempDir dir;
  {
    // The inner scope closes this connection before the program starts on the same file. Version
    // 10 is one more than the program knows, so setup stops and the call in the script gets no
    // answer.
    auto c = Connection::open((dir.path() / "velkin.db").string());
    testing::exec_sql(*c, "PRAGMA user_version = 10");
  }
  auto r = run_harness(dir.path(), "call settings_get {}\n");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out,
            "Failed to setup app: error encountered during setup hook: migration error: Attempt to migrate a database "
            "with a migration number that is too high\n");
}

TEST(VelkinCall, AFolderAnotherProgramRunsOnIsRefused) {
  TempDir dir;
  {
    // The app in this process holds the folder for as long as it is in scope, so the run inside
    // the block has to fail. The run after the block uses the same folder and succeeds, which
    // shows that the hold ends with its owner.
    testing::TestApp running(dir.path());
    auto r = run_harness(dir.path(), "call settings_get {}\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Failed to setup app: error encountered during setup hook: data folder in use: another Velkin "
                     "process is using " + dir.path().string() + "\n");
  }
  EXPECT_EQ(run_harness(dir.path(), "call app_quit_pending {}\n").out, "ok null\n");
}

TEST(VelkinCall, BadLinesAndArguments) {
  TempDir dir;
  // Status 2 stands for a malformed script or option, apart from the 1 of a failed setup. The last
  // case has an empty script, so that the option alone can cause the 2.
  EXPECT_EQ(run_harness(dir.path(), "bogus line\n").status, 2);
  EXPECT_EQ(run_harness(dir.path(), "clock soon\n").status, 2);
  EXPECT_EQ(run_harness(dir.path(), "", "--verbose").status, 2);
}

TEST(VelkinCall, ScriptedDesktopForWorkspaceLaunches) {
  TempDir dir;
  // An empty script still performs setup, which creates the task table that the insert below
  // needs.
  ASSERT_EQ(run_harness(dir.path(), "").status, 0);
  {
    auto c = Connection::open((dir.path() / "velkin.db").string());
    testing::exec_sql(*c, "INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1)");
  }
  // The windows, processes and launch lines describe a made-up desktop, so the outcome does not
  // depend on what runs on the test machine. They come before the calls that consult them.
  auto r = run_harness(
      dir.path(),
      "windows [{\"app_id\":\"nautilus\",\"folders\":[\"/home/me/site\"]},"
      "{\"app_id\":\"firefox\",\"detected\":{\"value\":\"https://other.example\",\"kind\":\"url\"}}]\n"
      "processes [\"gedit\"]\n"
      "launch /home/me/notes.txt fail no such file\n"
      "call workspace_save {\"taskId\":\"T\",\"entries\":[{\"kind\":\"open\",\"target_kind\":\"folder\","
      "\"target\":\"/home/me/site/\"},{\"kind\":\"open\",\"target_kind\":\"url\",\"target\":\"example.com\"},"
      "{\"kind\":\"open\",\"target_kind\":\"file\",\"target\":\"/home/me/notes.txt\"},"
      "{\"kind\":\"open\",\"app_path\":\"/usr/bin/gimp\"}]}\n"
      "call workspace_open {\"taskId\":\"T\"}\n"
      "call items_status {\"taskIds\":[\"T\"],\"projectIds\":[]}\n");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<Json> answers;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Event lines and other output are skipped, and dropping three characters leaves the JSON
    // after "ok ". The answers then follow the calls: 0 is the save, 1 the open, 2 the status.
    if (line.rfind("ok ", 0) == 0) answers.push_back(Json::parse(line.substr(3)));
  }
  ASSERT_EQ(answers.size(), 3u) << r.out;
  std::vector<std::string> results;
  for (const auto& x : answers[1]["results"]) results.push_back(x["label"].get<std::string>() + " " + x["result"].get<std::string>());
  // The saved folder ends in a slash and the window's folder does not, yet they count as the same
  // place. Gimp has no target, and its label comes from the program path.
  EXPECT_EQ(results, (std::vector<std::string>{"File manager · site already_open", "Gimp launched"}));
  ASSERT_EQ(answers[1]["pending"].size(), 2u);  // a browser runs elsewhere; no window shows the file
  EXPECT_EQ(answers[1]["pending"][0]["label"], "example.com");
  std::vector<std::string> statuses;
  for (const auto& x : answers[2]) statuses.push_back(x["status"]);
  // One status per saved entry, in saved order: folder, address, file, program. Gimp reads
  // not_open even after its launch, since the scripted process list still names just gedit.
  EXPECT_EQ(statuses, (std::vector<std::string>{"open", "unknown", "unknown", "not_open"}));

  // An object where a list belongs, an unknown launch result, and a failure without its message
  // all end the run with 2.
  EXPECT_EQ(run_harness(dir.path(), "windows {}\n").status, 2);
  EXPECT_EQ(run_harness(dir.path(), "launch /x explode\n").status, 2);
  EXPECT_EQ(run_harness(dir.path(), "launch /x fail\n").status, 2);
}

TEST(VelkinCall, DesktopCommands) {
  TempDir dir;
  auto r = run_harness(dir.path(),
                       "windows [{\"app_id\":\"code\",\"app_path\":\"/usr/share/code/code\",\"app_name\":\"Code\","
                       "\"title\":\"p - Visual Studio Code\",\"detected\":{\"value\":\"/home/me/p\",\"kind\":\"folder\","
                       "\"confidence\":\"exact\"}}]\n"
                       "call open_windows_list\n"
                       "apps [{\"name\":\"Shell\",\"path\":\"/bin/sh\"},{\"name\":\"Gone\",\"path\":\"/no/where\"}]\n"
                       "call installed_apps\n"
                       "icon /bin/sh\n"
                       "call app_icon {\"path\":\"/bin/sh\"}\n"
                       "call app_icon {\"path\":\"/bin/true\"}\n"
                       "call app_icon {}\n");
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream lines(r.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // Five calls give five lines; the windows, apps and icon lines print nothing.
  ASSERT_EQ(got.size(), 5u) << r.out;
  // The draft takes its program path from the window and its target from the detected value. The
  // detected fields come back with kind first, though the script gave value first.
  EXPECT_EQ(got[0],
            "ok [{\"app_id\":\"code\",\"app_path\":\"/usr/share/code/code\",\"app_name\":\"Code\",\"title\":"
            "\"p - Visual Studio Code\",\"detected\":{\"kind\":\"folder\",\"value\":\"/home/me/p\",\"confidence\":"
            "\"exact\"},\"draft\":{\"item_id\":null,\"kind\":\"open\",\"app_path\":\"/usr/share/code/code\","
            "\"target_kind\":\"folder\",\"target\":\"/home/me/p\",\"label\":null,\"enabled\":true}}]");
  // The entry whose path does not exist is dropped from the list.
  EXPECT_EQ(got[1], "ok [{\"name\":\"Shell\",\"app_path\":\"/bin/sh\"}]");
  // Searching backwards from position 0 is a starts-with test, so the image data after the prefix
  // may vary.
  EXPECT_EQ(got[2].rfind("ok \"data:image/png;base64,iVBOR", 0), 0u) << got[2];
  // A program without an icon line answers null, not an error.
  EXPECT_EQ(got[3], "ok null");
  EXPECT_EQ(got[4].rfind("refused \"invalid args `path` for command `app_icon`", 0), 0u) << got[4];
  EXPECT_EQ(run_harness(dir.path(), "apps {}\n").status, 2);
}

TEST(VelkinCall, AFocusSessionByHand) {
  TempDir dir;
  ASSERT_EQ(run_harness(dir.path(), "").status, 0);
  {
    auto c = Connection::open((dir.path() / "velkin.db").string());
    testing::exec_sql(*c, "INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1)");
  }
  // The target of 1 minute is 60000 ms, and the two advances add up to exactly that: 1000 + 59000.
  // Changing either one moves the tick off the target.
  auto r = run_harness(dir.path(),
                       "clock 1709640000000\n"
                       "idle 1000\n"
                       "foreground {\"title\":\"notes\",\"handle\":3,\"pid\":9,\"window\":{\"app_id\":\"Ed\",\"app_name\":\"Editor\"}}\n"
                       "call session_start {\"taskId\":\"T\",\"mode\":\"pomodoro\",\"targetMinutes\":1}\n"
                       "advance 1000\n"
                       "track\n"
                       "advance 59000\n"
                       "track\n"
                       "tick\n"
                       "call session_stop {\"outcome\":\"done\",\"handoffNote\":\"next\"}\n"
                       "call session_detail {\"sessionId\":\"x\"}\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // Each line's first word, and for events their name.
  std::vector<std::string> kinds;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    kinds.push_back(line.rfind("event ", 0) == 0 ? line.substr(0, line.find(' ', 6)) : line.substr(0, line.find(' ')));
  }
  // The start's launch reports before the next line; a tick reaching the target prompts once.
  EXPECT_EQ(kinds, (std::vector<std::string>{"ok", "event session://state", "event session://launch",
                                             "event session://state", "event session://tick", "event session://prompt",
                                             "ok", "event session://state", "event tasks://changed", "err"}))
      << r.out;
  EXPECT_NE(r.out.find("event session://tick {\"elapsed_ms\":60000,\"target_ms\":60000}"), std::string::npos);
  // The foreground line gave the id as "Ed", but the span is stored under "ed", so the query has
  // to use lower case.
  auto c = Connection::open((dir.path() / "velkin.db").string());
  // Two observations 59 s apart: two spans of the editor, the second cut at the stop.
  EXPECT_EQ(testing::count_rows(*c, "SELECT COUNT(*) FROM activity_span WHERE app_id = 'ed'"), 2);
  // Stopping with the outcome done completes the task, and the handoff note becomes its next step.
  EXPECT_EQ(testing::count_rows(*c, "SELECT COUNT(*) FROM task WHERE next_step = 'next' AND status = 'done'"), 1);

  // Covers a word for a number, a negative idle time, a list for an object, and an argument after
  // a command that takes none.
  for (const char* bad : {"idle soon\n", "idle -5\n", "foreground [1]\n", "track now\n", "advance x\n"}) {
    EXPECT_EQ(run_harness(dir.path(), bad).status, 2) << bad;
  }
}

}  // namespace
}  // namespace velkin
