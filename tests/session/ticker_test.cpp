#include <gtest/gtest.h>

#include "host/app_context.h"
#include "session/session_helpers.h"
#include "shell/shell.h"
#include "stats/project_time.h"

namespace velkin::testing {
namespace {

using std::chrono::seconds;

struct Ticker : ::testing::Test {
  TestApp app;
  Stepper steps{app};
  std::string task = make_task_id(app, "Write & send");

  int64_t now() { return app.clock().now_ms(); }
  int64_t heartbeat_row() { return count(app, "SELECT last_heartbeat FROM session"); }
  std::string tray_label() { return app.host().tray()->items().front().text; }
};

TEST_F(Ticker, NothingWithoutASessionButTheScheduleMovesOn) {
  EXPECT_TRUE(steps.tick(seconds(4)).empty());
  EXPECT_EQ(steps.schedule.update_due, seconds(5));
  // Due at 5 s: the updater is not configured here, so no check is started, and the next
  // question is a day later all the same.
  EXPECT_TRUE(steps.tick(seconds(5) + std::chrono::nanoseconds(1)).empty());
  EXPECT_EQ(steps.schedule.update_due, seconds(86405) + std::chrono::nanoseconds(1));
  steps.tick(seconds(86404));
  EXPECT_EQ(steps.schedule.update_due, seconds(86405) + std::chrono::nanoseconds(1));
  // Near the end of time the due time saturates instead of wrapping.
  steps.schedule.update_due = std::chrono::nanoseconds::max() - seconds(10);
  steps.tick(std::chrono::nanoseconds::max() - seconds(5));
  EXPECT_EQ(steps.schedule.update_due, std::chrono::nanoseconds::max());
}

// The statistics' sums of all time are made then, off the ticker's thread, so the page's first
// statistics find them kept.
TEST_F(Ticker, TheUpdateCheckTimeMakesTheStatisticsSums) {
  put_session(app, "s1", task, now() - 60000, now() - 30000);
  put_segment(app, "g1", "s1", now() - 60000, now() - 30000);
  auto kept = [&]() -> std::optional<std::map<std::optional<std::string>, int64_t>> {
    auto conn = app.db().lock();
    auto k = kept_project_time(*conn, now());
    EXPECT_TRUE(k.ok());
    return k.ok() ? *k : std::nullopt;
  };
  steps.tick(seconds(4));
  app.settle();
  EXPECT_FALSE(kept().has_value());
  steps.tick(seconds(5));
  app.settle();
  auto sums = kept();
  ASSERT_TRUE(sums.has_value());
  EXPECT_EQ(sums->at(std::nullopt), 30000);
}

TEST(TickerWait, ASecondWithASessionElseUntilTheUpdateCheck) {
  using std::chrono::nanoseconds;
  struct Case {
    bool session_open;
    nanoseconds update_due;
    nanoseconds since_start;
    nanoseconds wait;
  };
  const Case cases[] = {
      {true, seconds(5), seconds(1), seconds(1)},
      {true, seconds(86405), seconds(100), seconds(1)},
      // No session: nothing to do before the update check.
      {false, seconds(5), seconds(1), seconds(4)},
      {false, seconds(86405), seconds(5), seconds(86400)},
      {false, seconds(5), seconds(5), nanoseconds(0)},
      {false, seconds(5), seconds(7), nanoseconds(0)},
      // A due time at the end of time: still a look once a day.
      {false, nanoseconds::max(), seconds(10), seconds(86400)},
  };
  for (const auto& c : cases) {
    TickerSchedule schedule;
    schedule.update_due = c.update_due;
    EXPECT_EQ(ticker_wait(c.session_open, schedule, c.since_start), c.wait)
        << c.session_open << " " << c.update_due.count() << " " << c.since_start.count();
  }
}

TEST_F(Ticker, ARunningSessionTicksAndHeartbeatsEveryThirtySeconds) {
  start_session(app, task);
  int64_t start = now();
  app.clock().advance(29999);
  auto e = steps.tick();
  ASSERT_EQ(names_of(e), std::vector<std::string>{"session://tick"});
  EXPECT_EQ(dump_json(e[0].payload), R"({"elapsed_ms":29999,"target_ms":null})");
  EXPECT_EQ(heartbeat_row(), start);  // 29 999 ms is not yet due
  app.clock().advance(1);
  steps.tick();
  EXPECT_EQ(heartbeat_row(), now());
  EXPECT_EQ(active_session(app)->record.last_heartbeat, now());
  // The tray shows the running time, the title's "&" doubled in the menu, single in the tooltip.
  EXPECT_EQ(tray_label(), "Write && send \u00b7 0:30");
  EXPECT_EQ(app.host().tray()->tooltip(), "Write & send \u00b7 0:30");

  // A clock moved back holds the heartbeat until 30 s after the last one again.
  int64_t last = now();
  app.clock().set(last - 100000);
  steps.tick();
  app.clock().set(last + 29999);
  steps.tick();
  EXPECT_EQ(heartbeat_row(), last);
  app.clock().set(last + 30000);
  steps.tick();
  EXPECT_EQ(heartbeat_row(), last + 30000);
}

TEST_F(Ticker, APausedSessionTicksWithoutPrompting) {
  start_session(app, task, "pomodoro", 1);
  app.clock().advance(10000);
  ASSERT_TRUE(app.call("session_pause").ok);
  int64_t paused_at = now();
  for (int i = 0; i < 3; ++i) {
    app.clock().advance(40000);
    auto e = steps.tick();
    ASSERT_EQ(names_of(e), std::vector<std::string>{"session://tick"});
    EXPECT_EQ(e[0].payload["elapsed_ms"], 10000);
    EXPECT_EQ(e[0].payload["target_ms"], 60000);
  }
  EXPECT_GT(heartbeat_row(), paused_at);
  // Past the target in wall time, but paused time does not count and paused sessions are not prompted.
  run_sql(app, "UPDATE session_segment SET started_at = started_at - 120000");
  EXPECT_EQ(names_of(steps.tick()), std::vector<std::string>{"session://tick"});
  EXPECT_FALSE(active_session(app)->target_reached);
}

TEST_F(Ticker, TheShellIsRefreshedWhenItsLabelMovesAndEveryFiveSecondsForTheLayout) {
  start_session(app, task);
  // One refresh posted to the main thread per tick while the label's seconds move on.
  std::vector<int> posted;
  for (int i = 1; i <= 3; ++i) {
    app.clock().advance(1000);
    ticker_step(app.host(), steps.schedule, seconds(i));
    posted.push_back(app.host().pump());
  }
  EXPECT_EQ(posted, (std::vector<int>{1, 1, 1}));
  // Paused, the label stands: refreshed only every five seconds, for the focus bar's layout.
  ASSERT_TRUE(app.call("session_pause").ok);
  app.host().pump();
  posted.clear();
  for (int i = 4; i <= 14; ++i) {
    app.clock().advance(1000);
    ticker_step(app.host(), steps.schedule, seconds(i));
    posted.push_back(app.host().pump());
  }
  // The pause refreshed the shell (a new generation), so its first tick is posted too.
  EXPECT_EQ(posted, (std::vector<int>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(tray_label(), "Write && send \u00b7 0:03");
}

TEST_F(Ticker, APomodoroPromptsOnceWhenItReachesItsTarget) {
  start_session(app, task, "pomodoro", 1);
  app.clock().advance(59000);
  EXPECT_EQ(names_of(steps.tick()), std::vector<std::string>{"session://tick"});
  app.clock().advance(1000);
  auto e = steps.tick();
  ASSERT_EQ(names_of(e), (std::vector<std::string>{"session://tick", "session://prompt"}));
  EXPECT_EQ(dump_json(e[1].payload), R"({"kind":"target_reached"})");
  EXPECT_TRUE(active_session(app)->target_reached);
  app.clock().advance(1000);
  EXPECT_EQ(names_of(steps.tick()), std::vector<std::string>{"session://tick"});
  // Cleared again (as an idle pause below the target does), it prompts again.
  sessions_of(app).lock()->value().target_reached = false;
  EXPECT_EQ(names_of(steps.tick()), (std::vector<std::string>{"session://tick", "session://prompt"}));
}

TEST_F(Ticker, AFailedHeartbeatIsReportedEachSecondWithoutTicks) {
  start_session(app, task);
  run_sql(app, "CREATE TRIGGER no_heartbeat BEFORE UPDATE ON session BEGIN SELECT RAISE(ABORT, 'locked'); END");
  app.clock().advance(30000);
  int64_t before = active_session(app)->record.last_heartbeat;
  for (int i = 0; i < 2; ++i) {
    ::testing::internal::CaptureStderr();
    auto e = steps.tick();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "session timer: constraint violated: locked\n");
    EXPECT_TRUE(e.empty());
    app.clock().advance(1000);
  }
  EXPECT_EQ(active_session(app)->record.last_heartbeat, before);
  run_sql(app, "DROP TRIGGER no_heartbeat");
  EXPECT_EQ(names_of(steps.tick()), std::vector<std::string>{"session://tick"});
  EXPECT_EQ(active_session(app)->record.last_heartbeat, now());
}

TEST_F(Ticker, AStaleTickLeavesANewerRefreshAlone) {
  start_session(app, task);
  app.clock().advance(65000);
  // The ticker posts with the generation it read; a session change refreshes the shell meanwhile.
  ticker_step(app.host(), steps.schedule, seconds(1));
  SessionStatus newer;
  newer.state = SessionState::Paused;
  newer.session_id = "S";
  newer.task_title = "Other";
  newer.elapsed_ms = 5000;
  sync_shell(app.host(), newer);
  app.host().pump();
  EXPECT_EQ(tray_label(), "Other \u00b7 0:05");
  // The next tick renders the stored title with its own time.
  steps.tick();
  EXPECT_EQ(tray_label(), "Other \u00b7 1:05");
}

TEST(ShellLabel, MinutesAndSeconds) {
  const std::pair<int64_t, const char*> cases[] = {
      {-5, "T \u00b7 0:00"}, {0, "T \u00b7 0:00"}, {59999, "T \u00b7 0:59"},
      {3600000, "T \u00b7 60:00"}, {7265000, "T \u00b7 121:05"},
  };
  for (const auto& [ms, want] : cases) EXPECT_EQ(shell_label_text(std::string("T"), ms), want) << ms;
  EXPECT_EQ(shell_label_text(std::nullopt, 5000), "No active session");
}

TEST(ShellLabel, ATaskWithoutTitleAndNoSession) {
  TestApp app;
  SessionStatus s;
  s.state = SessionState::Running;
  s.session_id = "S";
  s.elapsed_ms = 61000;
  sync_shell(app.host(), s);
  app.host().pump();
  EXPECT_EQ(app.host().tray()->items().front().text, "Current task \u00b7 1:01");
  EXPECT_TRUE(app.host().tray()->items().front().enabled);
  sync_shell(app.host(), SessionStatus{});
  app.host().pump();
  auto items = app.host().tray()->items();
  EXPECT_EQ(items[0].text, "No active session");
  EXPECT_FALSE(items[0].enabled);
  EXPECT_EQ(items[1].text, "Pause");
  EXPECT_FALSE(items[1].enabled);
}

TEST(SessionPrompt, CarriesItsKind) {
  TestApp app;
  ASSERT_TRUE(emit_session_prompt(app.host(), "idle").ok());
  auto e = app.host().take_events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].name, "session://prompt");
  EXPECT_EQ(dump_json(e[0].payload), R"({"kind":"idle"})");
}

}  // namespace
}  // namespace velkin::testing
