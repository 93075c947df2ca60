#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/fake/fake_platform.h"
#include "session/session.h"
#include "shell/shell.h"
#include "support/test_app.h"
#include "tracker/tracker.h"

namespace velkin {
namespace {

using testing::count_rows;
using testing::exec_sql;
using testing::TempDir;
using testing::TestApp;

// Prepares a data folder's database before the app starts on it.
void prepare(const std::filesystem::path& dir, const std::string& sql) {
  std::filesystem::create_directories(dir);
  auto c = open_and_migrate((dir / "velkin.db").string());
  ASSERT_TRUE(c.ok());
  exec_sql(*c, sql);
}

TEST(Startup, FirstStartCreatesEverything) {
  TempDir root;
  auto dir = root.path() / "nested" / "com.velkin.desktop";
  TestApp app(dir, 1709640000000, false);
  app.host().autostart_fake().set_state(true);  // a stale registration from an earlier install
  ASSERT_TRUE(app.start());
  EXPECT_TRUE(std::filesystem::exists(dir / "velkin.db"));
  {
    auto conn = app.db().lock();
    EXPECT_EQ(*conn->query_i64("PRAGMA user_version"), 9);
    EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM setting"), 0);
  }
  EXPECT_FALSE(app.host().autostart_fake().state());
  EXPECT_EQ(app.host().theme(), Theme::System);
  EXPECT_EQ(app.host().state().registration_order(),
            (std::vector<std::string>{"LaunchAtLogin", "Db", "Clock", "Sessions", "Updates", "Tracker", "Foreground",
                                      "Idle", "Launches", "Launcher", "WindowLister", "AppCatalog", "IconCache",
                                      "Shell"}));
  auto tray = app.host().tray();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->tooltip(), "Velkin");
  std::vector<std::string> items;
  for (const auto& i : tray->items()) items.push_back(i.id + "=" + i.text + (i.enabled ? "" : " (off)"));
  EXPECT_EQ(items, (std::vector<std::string>{"current=No active session (off)", "toggle=Pause (off)", "stop=Stop (off)",
                                               "open=Open Velkin", "quit=Quit"}));
  // The focus bar waits hidden, 16 pixels in from the work area's bottom right.
  auto& bar = app.host().window_state("focusbar");
  EXPECT_FALSE(bar.visible);
  EXPECT_EQ(bar.position, (PhysicalPosition{1920 - 320 - 16, 1040 - 72 - 16}));
  EXPECT_TRUE(app.host().window_state("main").visible);
  auto shell = app.host().state().get<Shell>();
  EXPECT_EQ(shell->motion.lock()->position, (FocusPosition{1584, 952}));
}

// Tasks, notes and window titles are the user's alone, wherever the home folder is open
// to others: new folders 0700, the database, its journal and the lock 0600, whatever the
// umask. A folder that was there already is left as the user made it; the files in it
// are ours and lose what others could read.
TEST(Startup, TheDataFolderAndItsFilesAreTheUsersOnly) {
#ifdef _WIN32
  GTEST_SKIP() << "the profile's folder is the user's by its access list";
#else
  namespace fs = std::filesystem;
  auto mode = [](const fs::path& p) { return static_cast<int>(fs::status(p).permissions() & fs::perms::mask); };
  mode_t saved = ::umask(022);
  TempDir root;
  auto dir = root.path() / "share" / "com.velkin.desktop";
  {
    TestApp app(dir, 1709640000000, false);
    ASSERT_TRUE(app.start());
    EXPECT_EQ(mode(root.path() / "share"), 0700);
    EXPECT_EQ(mode(dir), 0700);
    for (const char* f : {"velkin.db", "velkin.db-wal", "velkin.db-shm", "velkin.lock"}) {
      ASSERT_TRUE(fs::exists(dir / f)) << f;
      EXPECT_EQ(mode(dir / f), 0600) << f;
    }
  }
  // An earlier version's folder and files, made under the usual umask.
  auto old = root.path() / "old";
  fs::create_directories(old);
  fs::permissions(old, fs::perms(0755));
  prepare(old, "INSERT INTO setting (key, value, updated_at) VALUES ('ui.theme', '\"dark\"', 1)");
  for (const char* f : {"velkin.db", "velkin.lock"}) {
    std::ofstream(old / f, std::ios::app).flush();
    fs::permissions(old / f, fs::perms(0644));
  }
  {
    TestApp app(old, 1709640000000, false);
    ASSERT_TRUE(app.start());
    EXPECT_EQ(mode(old), 0755);
    for (const char* f : {"velkin.db", "velkin.db-wal", "velkin.db-shm", "velkin.lock"}) EXPECT_EQ(mode(old / f), 0600) << f;
    EXPECT_EQ(app.host().theme(), Theme::Dark);  // the same database, opened
  }
  // A database the user keeps elsewhere through a link is opened there, as it was.
  auto linked = root.path() / "linked";
  fs::create_directories(linked);
  fs::create_symlink(old / "velkin.db", linked / "velkin.db");
  {
    TestApp app(linked, 1709640000000, false);
    ASSERT_TRUE(app.start()) << display_app_error(*app.setup_error());
    EXPECT_EQ(app.host().theme(), Theme::Dark);
  }
  ::umask(saved);
#endif
}

TEST(Startup, LaunchAtLoginIsRestoredFromTheSetting) {
  TempDir dir;
  prepare(dir.path(), "INSERT INTO setting VALUES ('app.launch_at_login', 'true', 1)");
  {
    TestApp app(dir.path(), 1709640000000, false);
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(app.host().autostart_fake().state());
  }
  {
    // A registration that fails is reported and start-up goes on.
    TestApp app(dir.path(), 1709640000000, false);
    app.host().autostart_fake().fail_writes("no autostart folder");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(app.start());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("launch at login: no autostart folder\n"), std::string::npos) << err;
  }
}

TEST(Startup, AStoredThemeIsApplied) {
  TempDir dir;
  prepare(dir.path(), "INSERT INTO setting VALUES ('ui.theme', '\"dark\"', 1)");
  TestApp app(dir.path(), 1709640000000, false);
  ASSERT_TRUE(app.start());
  EXPECT_EQ(app.host().theme(), Theme::Dark);
}

TEST(Startup, AnUnreadableThemeIsReportedNotFatal) {
  TempDir dir;
  prepare(dir.path(), "INSERT INTO setting VALUES ('ui.theme', '7', 1)");
  TestApp app(dir.path(), 1709640000000, false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(app.start());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("theme: setting 'ui.theme' has wrong type: "), std::string::npos) << err;
  EXPECT_FALSE(app.host().theme().has_value());
}

TEST(Startup, AStoredNumberBeyondTheFloatRangeIsABadSettingNotACrash) {
  TempDir dir;
  prepare(dir.path(), "INSERT INTO setting VALUES ('ui.theme', '1e400', 1), ('app.launch_at_login', '1e400', 1)");
  TestApp app(dir.path(), 1709640000000, false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(app.start());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("launch at login: bad setting 'app.launch_at_login': "), std::string::npos) << err;
  EXPECT_NE(err.find("theme: bad setting 'ui.theme': "), std::string::npos) << err;
  EXPECT_TRUE(app.call("settings_set", {{"key", "ui.theme"}, {"value", "dark"}}).ok);
  EXPECT_EQ(app.host().theme(), Theme::Dark);
}

TEST(Startup, SavedFocusBarPositionsAreReadAndClamped) {
  struct Case {
    const char* stored;
    std::optional<PhysicalPosition> placed;  // none: start-up fails
  } cases[] = {
      {R"({"x":100,"y":200})", PhysicalPosition{100, 200}},
      {R"({"y":200,"x":100,"extra":true})", PhysicalPosition{100, 200}},
      {"[100,200]", PhysicalPosition{100, 200}},
      {R"({"x":5000,"y":-300})", PhysicalPosition{1920 - 320, 0}},
      {"null", PhysicalPosition{1584, 952}},
      {"\"left\"", std::nullopt},
      {"[100]", std::nullopt},
      {"[100,200,300]", std::nullopt},
      {R"({"x":100})", std::nullopt},
      {R"({"x":1.5,"y":2})", std::nullopt},
      {R"({"x":2147483648,"y":0})", std::nullopt},
      {R"({"x":1,"x":2,"y":3})", std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir dir;
    prepare(dir.path(), std::string("INSERT INTO setting VALUES ('window.focusbar_position', '") + c.stored + "', 1)");
    TestApp app(dir.path(), 1709640000000, false);
    bool started = app.start();
    ASSERT_EQ(started, c.placed.has_value()) << c.stored;
    if (c.placed) {
      EXPECT_EQ(app.host().window_state("focusbar").position, *c.placed) << c.stored;
    } else {
      EXPECT_EQ(app.setup_error()->kind(), AppError::Kind::Internal);
      EXPECT_EQ(app.setup_error()->text().rfind("setting 'window.focusbar_position' has wrong type: ", 0), 0u)
          << c.stored << ": " << app.setup_error()->text();
      // The shell worker was already running; a failed start-up still ends it.
      EXPECT_FALSE(app.host().state().get<Shell>()->worker.lock()->has_value());
    }
  }
}

TEST(Startup, PlacementPicksTheNearestMonitor) {
  TempDir dir;
  prepare(dir.path(), R"(INSERT INTO setting VALUES ('window.focusbar_position', '{"x":2500,"y":2000}', 1))");
  TestApp app(dir.path(), 1709640000000, false);
  app.host().set_monitors({Monitor{"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0},
                           Monitor{"right", {1920, 0, 2560, 1440}, {1920, 40, 2560, 1400}, 1.0}});
  ASSERT_TRUE(app.start());
  EXPECT_EQ(app.host().window_state("focusbar").position, (PhysicalPosition{2500, 1440 - 72}));
}

TEST(Startup, NoKnownMonitorLeavesTheBarWhereItIs) {
  TestApp app(1709640000000, false);
  app.host().set_monitors({});
  ASSERT_TRUE(app.start());
  EXPECT_EQ(app.host().window_state("focusbar").position, (PhysicalPosition{0, 0}));
  EXPECT_FALSE(app.host().state().get<Shell>()->motion.lock()->position.has_value());
}

TEST(Startup, FailuresEndStartUp) {
  {
    TestApp app(1709640000000, false);
    app.host().set_data_dir_error("no home folder");
    ASSERT_FALSE(app.start());
    EXPECT_EQ(setup_failure_text(*app.setup_error()),
              "Failed to setup app: error encountered during setup hook: no home folder");
  }
  {
    TestApp app(1709640000000, false);
    app.host().remove_window("focusbar");
    ASSERT_FALSE(app.start());
    EXPECT_EQ(*app.setup_error(), AppError::not_found("focus bar"));
    EXPECT_EQ(display_app_error(*app.setup_error()), "focus bar not found");
  }
  {
    TestApp app(1709640000000, false);
    app.host().set_native_handle_kind(NativeHandle::Kind::None);
    ASSERT_FALSE(app.start());
    EXPECT_EQ(app.setup_error()->kind(), AppError::Kind::Internal);
  }
  {
    TestApp app(1709640000000, false);
    app.host().fail_tray("no status notifier host");
    ASSERT_FALSE(app.start());
    EXPECT_EQ(*app.setup_error(), AppError::internal("no status notifier host"));
  }
  {
    TempDir dir;
    std::filesystem::create_directories(dir.path());
    {
      auto c = Connection::open((dir.path() / "velkin.db").string());
      exec_sql(*c, "PRAGMA user_version = 10");
    }
    TestApp app(dir.path(), 1709640000000, false);
    ASSERT_FALSE(app.start());
    EXPECT_EQ(app.setup_error()->text(),
              "migration error: Attempt to migrate a database with a migration number that is too high");
  }
}

TEST(Startup, ASessionLeftOpenIsRecovered) {
  TempDir dir;
  prepare(dir.path(), R"(
    INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1);
    INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)
      VALUES ('S', 'T', 'open', 1000, 61000, 1000, 61000);
    INSERT INTO session_segment (id, session_id, started_at, created_at, updated_at) VALUES ('G', 'S', 1000, 1000, 1000);
  )");
  TestApp app(dir.path());
  auto conn = app.db().lock();
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM session WHERE ended_at = 61000 AND outcome = 'recovered'"), 1);
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM session_segment WHERE ended_at = 61000"), 1);
  conn.unlock();
  EXPECT_FALSE(*app.host().state().get<Sessions>()->lock());
}

TEST(Startup, ASecondProgramOnTheSameDataFolderIsRefusedAndTouchesNothing) {
  TempDir dir;
  auto first = std::make_unique<TestApp>(dir.path());
  {
    auto conn = first->db().lock();
    exec_sql(*conn, R"(
      INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1);
      INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)
        VALUES ('S', 'T', 'open', 1000, 31000, 1000, 31000);
    )");
  }
  hold_session(*first, "S", "T", 1000, 31000);

  TestApp second(dir.path(), 1709640000000, false);
  ASSERT_FALSE(second.start());
  EXPECT_EQ(second.setup_error()->kind(), AppError::Kind::Internal);
  EXPECT_EQ(setup_failure_text(*second.setup_error()),
            "Failed to setup app: error encountered during setup hook: data folder in use: another Velkin process is "
            "using " + dir.path().string());
  // The first one's live session was not recovered under it.
  {
    auto conn = first->db().lock();
    EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM session WHERE id = 'S' AND ended_at IS NULL AND outcome IS NULL"), 1);
  }
  EXPECT_FALSE(second.host().state().get<Db>());

  // Once the first has ended, the folder is free again.
  first.reset();
  TestApp third(dir.path(), 1709640000000, false);
  ASSERT_TRUE(third.start()) << display_app_error(*third.setup_error());
}

// The rows of session S, open on task T since 1000, its last heartbeat then.
void insert_open_session(TestApp& app) {
  auto conn = app.db().lock();
  exec_sql(*conn, R"(
    INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1);
    INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)
      VALUES ('S', 'T', 'open', 1000, 1000, 1000, 1000);
  )");
}

TEST(Exit, FlushesActivityAndHeartbeatsTheOpenSession) {
  TestApp app;
  insert_open_session(app);
  // Put the session in memory and give the tracker an open span, as a running session has.
  {
    auto s = app.host().state().get<Sessions>()->lock();
    ActiveSession a;
    a.record.id = "S";
    a.record.task_id = "T";
    a.record.mode = "open";
    a.record.started_at = 1000;
    a.record.last_heartbeat = 1000;
    *s = a;
    auto t = app.host().state().get<Tracker>()->lock();
    t->context = TrackerContext{"S", "T"};
    t->last_sample_at = 9000;
    t->open_span = ActivitySpan{"A", "S", 2000, 8000, "editor", "Editor", std::nullopt, false, std::nullopt};
  }
  app.clock().set(10000);
  app.stop();
  auto conn = app.open_file();
  EXPECT_EQ(count_rows(conn, "SELECT COUNT(*) FROM session WHERE id = 'S' AND last_heartbeat = 10000 AND ended_at IS NULL"), 1);
  // The open span ends now: the last observation was 1 s ago.
  EXPECT_EQ(count_rows(conn, "SELECT COUNT(*) FROM activity_span WHERE id = 'A' AND ended_at = 10000"), 1);
  EXPECT_EQ((*app.host().state().get<Sessions>()->lock())->record.last_heartbeat, 10000);
  EXPECT_FALSE(app.host().state().get<Tracker>()->lock()->context.has_value());
}

TEST(Exit, APendingFocusBarPositionIsSavedBeforeTheEnd) {
  TestApp app;
  auto shell = app.host().state().get<Shell>();
  ASSERT_TRUE(shell->messages.send(shell_message::Moved{-12, 340}));
  app.stop();
  auto conn = app.open_file();
  auto v = conn.query_optional<std::string>("SELECT value FROM setting WHERE key = 'window.focusbar_position'", {},
                                             [](const Row& r) { return r.text(0); });
  EXPECT_EQ(**v, R"({"x":-12,"y":340})");
  EXPECT_FALSE(shell->worker.lock()->has_value());  // joined
}

// A thread stuck in the desktop (a read of another program's file that never ends) holds
// the exit only for a bounded time: the database is written and closed first.
TEST(Exit, AStuckTrackerIsNotWaitedForAndTheDatabaseIsClosedFirst) {
  TestApp app(1709640000000, false);
  app.run_background_threads(true);
  auto foreground = std::static_pointer_cast<FakeForeground>(app.platform().foreground);
  foreground->set(ForegroundWindow{"notes.md", 7, 42}, std::nullopt);
  auto entered = std::make_shared<std::promise<void>>();
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  std::atomic<bool> once{false};
  // Held until the test lets go (or long after the exit's wait would have ended), then
  // leaves the step without touching anything of the app again.
  foreground->on_describe([entered, released, &once] {
    if (once.exchange(true)) return;
    entered->set_value();
    (void)released.wait_for(std::chrono::seconds(20));
    throw std::runtime_error("released");
  });
  ASSERT_TRUE(app.start());
  insert_open_session(app);
  testing::hold_session(app, "S", "T", 1000, 1000);
  ASSERT_EQ(entered->get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

  app.clock().set(10000);
  auto before = std::chrono::steady_clock::now();
  app.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(15));
  release->set_value();
  // Closed: the write-ahead log is folded into the file, which holds the final heartbeat.
  EXPECT_FALSE(std::filesystem::exists(app.db_path().string() + "-wal"));
  auto conn = app.open_file();
  EXPECT_EQ(count_rows(conn, "SELECT COUNT(*) FROM session WHERE id = 'S' AND last_heartbeat = 10000"), 1);
  auto check = conn.query_optional<std::string>("PRAGMA integrity_check", {}, [](const Row& r) { return r.text(0); });
  ASSERT_TRUE(check.ok() && check->has_value());
  EXPECT_EQ(**check, "ok");
}

TEST(ShellWorker, FlushDiscardAndQuietSaves) {
  TestApp app;
  auto shell = app.host().state().get<Shell>();
  // The stored position and the app's time when it was written.
  auto stored_at = [&]() -> std::pair<std::string, int64_t> {
    auto conn = app.db().lock();
    auto v = conn->query_optional<std::pair<std::string, int64_t>>(
        "SELECT value, updated_at FROM setting WHERE key = 'window.focusbar_position'", {},
        [](const Row& r) { return std::make_pair(r.text(0), r.i64(1)); });
    return v.ok() && *v ? **v : std::make_pair(std::string(), int64_t{0});
  };
  auto stored = [&] { return stored_at().first; };
  auto ask = [&](auto make) {
    auto [tx, rx] = Channel<StopMessage>::make();
    ASSERT_TRUE(shell->messages.send(make(std::move(tx))));
    EXPECT_TRUE(rx.recv().has_value());
  };
  auto flush = [](ReplySender r) { return ShellMessage{shell_message::Flush{std::move(r)}}; };
  // Discard drops the unsaved position; nothing is ever written for it, however long it stays quiet.
  shell->messages.send(shell_message::Moved{1, 2});
  ask([](ReplySender r) { return ShellMessage{shell_message::Discard{std::move(r)}}; });
  app.clock().advance(700);
  ask(flush);
  EXPECT_EQ(stored(), "");
  // Flush writes before it replies.
  shell->messages.send(shell_message::Moved{3, 4});
  ask(flush);
  EXPECT_EQ(stored(), R"({"x":3,"y":4})");
  // A flush with nothing pending replies at once.
  ask(flush);
  // Many moves, 100 ms apart, then quiet: only the last one is saved, once the app's clock has
  // gone 500 ms past it. While the clock stands, nothing is saved at all.
  const int64_t first_move = app.clock().now_ms();
  for (int i = 0; i < 5; ++i) {
    if (i > 0) app.clock().advance(100);
    shell->messages.send(shell_message::Moved{i * 10, 0});
  }
  EXPECT_EQ(stored(), R"({"x":3,"y":4})");
  // The clock runs on until the worker has seen the quiet time out; it looks again at least every 500 ms.
  for (int i = 0; i < 600 && stored() != R"({"x":40,"y":0})"; ++i) {
    app.clock().advance(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto [value, saved_at] = stored_at();
  EXPECT_EQ(value, R"({"x":40,"y":0})");
  EXPECT_GE(saved_at, first_move + 400 + 500);
}

TEST(Shell, WindowsAndSecondStart) {
  TestApp app;
  // Closing never ends the program: the main window hides, the focus bar stays.
  auto r = on_window_event(app.host(), WindowEvent{"main", WindowEventKind::CloseRequested});
  EXPECT_TRUE(r.prevent_close);
  EXPECT_FALSE(app.host().window_state("main").visible);
  EXPECT_TRUE(on_window_event(app.host(), WindowEvent{"focusbar", WindowEventKind::CloseRequested}).prevent_close);
  // A second start brings the main window back.
  app.host().window_state("main").minimized = true;
  on_second_instance(app.host());
  auto& main = app.host().window_state("main");
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(main.minimized);
  EXPECT_TRUE(main.focused);
  // "Open Velkin" shows it too; "Quit" with no session asks the loop to end with 0.
  (void)app.host().window("main")->hide();
  app.host().tray()->click("open");
  EXPECT_TRUE(app.host().window_state("main").visible);
  EXPECT_FALSE(app.host().exit_requested());
  app.host().tray()->click("quit");
  EXPECT_EQ(app.host().exit_requested(), 0);
}

}  // namespace
}  // namespace velkin
