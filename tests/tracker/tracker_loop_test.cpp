#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "session/session_helpers.h"

namespace velkin::testing {
namespace {

struct TrackerLoop : ::testing::Test {
  TestApp app;
  Stepper steps{app};
  std::string task = make_task_id(app, "Write");

  int64_t now() { return app.clock().now_ms(); }
  void start() {
    start_session(app, task);
    fake_idle(app).set(1000);
    set_foreground(app, "Code.EXE", "report.md");
  }
  // Moves the clock on and runs one pass.
  std::vector<RecordedEvent> after(int64_t ms) {
    app.clock().advance(ms);
    return steps.track();
  }
  std::vector<ActivitySpan> spans() {
    auto t = tracker_state(app);
    auto all = t.pending_spans;
    if (t.open_span) all.push_back(*t.open_span);
    return all;
  }
};

TEST_F(TrackerLoop, WithoutASessionNoPlatformCall) {
  EXPECT_TRUE(steps.track().empty());
  EXPECT_EQ(fake_idle(app).calls(), 0);
  EXPECT_EQ(fake_foreground(app).foreground_calls(), 0);
  EXPECT_FALSE(tracker_state(app).open_span);
}

TEST_F(TrackerLoop, AgreeingObservationsMakeOneSpanAndAGapStartsAnother) {
  start();
  int64_t first = now() + 1000;
  after(1000);
  after(1000);
  after(3000);  // 3000 ms is still continuous
  auto one = spans();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].started_at, first);
  EXPECT_EQ(one[0].ended_at, first + 4000);
  EXPECT_EQ(one[0].app_id, "code.exe");  // lower-cased
  EXPECT_EQ(one[0].app_name, "Code.EXE app");
  EXPECT_EQ(one[0].window_title, std::nullopt);  // titles are off by default
  EXPECT_EQ(one[0].session_id, active_session(app)->record.id);

  after(3001);
  auto two = spans();
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].ended_at, first + 4000);  // its last observation
  EXPECT_EQ(two[1].started_at, first + 7001);
  EXPECT_EQ(tracker_state(app).pending_spans.size(), 1u);
}

TEST_F(TrackerLoop, WhatClosesASpan) {
  start();
  after(1000);
  // Another name of the same program extends the span, which keeps its first name.
  WindowInfo renamed;
  renamed.app_id = "code.exe";
  renamed.app_name = "Visual Editor";
  renamed.title = "report.md";
  fake_foreground(app).set(ForegroundWindow{"report.md", 8, 42}, renamed);
  after(1000);
  ASSERT_EQ(spans().size(), 1u);
  EXPECT_EQ(spans()[0].app_name, "Code.EXE app");

  // Turning titles on closes it at the next observation.
  ASSERT_TRUE(app.call("settings_set", {{"key", "tracking.window_titles"}, {"value", true}}).ok);
  after(1000);
  auto s = spans();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].window_title, "report.md");

  // Idle at the threshold: an idle span without application data; just below it: active again.
  fake_idle(app).set(300000);
  after(1000);
  s = spans();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(s[2].is_idle);
  EXPECT_EQ(s[2].app_id, std::nullopt);
  fake_idle(app).set(299999);
  after(1000);
  s = spans();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_FALSE(s[3].is_idle);
  EXPECT_EQ(s[3].app_id, "code.exe");

  // An idle time the system cannot tell: no application data and not idle.
  fake_idle(app).set(std::nullopt);
  after(1000);
  s = spans();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_FALSE(s[4].is_idle);
  EXPECT_EQ(s[4].app_id, std::nullopt);
}

TEST_F(TrackerLoop, AnUnchangedWindowIsDescribedOnce) {
  start();
  after(1000);
  after(1000);
  EXPECT_EQ(fake_foreground(app).descriptions().size(), 1u);
  // A new title (or handle, or process) is described again.
  fake_foreground(app).set(ForegroundWindow{"notes.md", 7, 42}, std::nullopt);
  after(1000);
  EXPECT_EQ(fake_foreground(app).descriptions().size(), 2u);
  // A window that cannot be described gives no application data and is not asked again.
  after(1000);
  EXPECT_EQ(fake_foreground(app).descriptions().size(), 2u);
  auto s = spans();
  EXPECT_EQ(s.back().app_id, std::nullopt);
  EXPECT_EQ(s.back().app_name, std::nullopt);
  // A change of plan (the workspace) describes it again, now with address reading.
  save_task_workspace(app, task, Json::array({open_entry("url", "https://docs.example.org/report")}));
  after(1000);
  auto d = fake_foreground(app).descriptions();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[2], (FakeForeground::Description{false, true}));
}

TEST_F(TrackerLoop, TheFirstWorkspaceEntryTheWindowShowsIsTheItem) {
  auto saved = save_task_workspace(app, task, Json::array({open_entry("folder", "/home/u/other"),
                                                           open_entry("url", "https://docs.example.org/report")}));
  std::string url_item = saved[1]["id"];
  start();
  set_foreground(app, "firefox", "Report - Docs", 50, 9,
                 DetectedTarget{"https://docs.example.org/report", {}, DetectedTarget::Confidence::Guess,
                                DetectedTarget::Kind::Url});
  after(1000);
  EXPECT_EQ(spans().back().item_id, url_item);
  EXPECT_EQ(fake_foreground(app).descriptions().back(), (FakeForeground::Description{true, true}));
  EXPECT_TRUE(fake_launcher(app).console_queries().empty());  // no command entry, no console lookup
}

TEST_F(TrackerLoop, AConsoleOfALaunchedCommandGivesItsItem) {
  auto saved = save_task_workspace(app, task, Json::array({command_entry("make watch")}));
  std::string cmd = saved[0]["id"];
  start();
  fake_launcher(app).set_console_items(77, {cmd});
  set_foreground(app, "xterm", "make watch", 77, 3);
  after(1000);
  EXPECT_EQ(spans().back().item_id, cmd);
  EXPECT_EQ(fake_launcher(app).console_queries(), std::vector<uint32_t>{77});
}

TEST_F(TrackerLoop, SpansAreWrittenEveryFifteenSeconds) {
  start();
  after(14999);  // the context was set at the start
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 0);
  after(1);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 1);
  EXPECT_EQ(tracker_state(app).last_flush_at, now());
}

TEST_F(TrackerLoop, ASessionStoppedDuringTheObservationGetsNoSpan) {
  start();
  after(1000);
  fake_foreground(app).on_describe([&] { ASSERT_TRUE(app.call("session_stop", {{"outcome", "paused"}}).ok); });
  set_foreground(app, "term", "shell");
  after(1000);
  fake_foreground(app).on_describe(nullptr);
  auto t = tracker_state(app);
  EXPECT_FALSE(t.context);
  EXPECT_FALSE(t.open_span);
  EXPECT_TRUE(t.pending_spans.empty());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span WHERE app_id = 'term'"), 0);
}

TEST_F(TrackerLoop, ATickThatFailsIsReportedAndTheThreadGoesOn) {
  start();
  run_sql(app, "INSERT OR REPLACE INTO setting (key, value, updated_at) VALUES ('tracking.idle_minutes', '-1', 0)");
  ::testing::internal::CaptureStderr();
  after(1000);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("activity tracker: setting 'tracking.idle_minutes' has wrong type: ", 0), 0u) << err;
  EXPECT_EQ(fake_idle(app).calls(), 0);
  run_sql(app, "DELETE FROM setting WHERE key = 'tracking.idle_minutes'");
  after(1000);

  // A flush that fails: the spans stay and the next pass tries again.
  run_sql(app, "CREATE TRIGGER refuse BEFORE INSERT ON activity_span BEGIN SELECT RAISE(ABORT, 'disk'); END");
  ::testing::internal::CaptureStderr();
  after(15000);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "activity tracker: constraint violated: disk\n");
  run_sql(app, "DROP TRIGGER refuse");
  after(1000);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 2);

  // The session's task gone without the context noticing yet: the pass ends quietly.
  {
    auto t = tracker_of(app).lock();
    t->context->task_id = "gone";
  }
  ::testing::internal::CaptureStderr();
  int idle_calls = fake_idle(app).calls();
  after(1000);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(fake_idle(app).calls(), idle_calls);
}

struct IdlePrompt : TrackerLoop {
  int64_t segment_start = 0;
  void SetUp() override {
    start();
    segment_start = now();
    sessions_of(app).lock()->value().launching = false;
  }
};

TEST_F(IdlePrompt, OncePerIdleStretchOfARunningSession) {
  app.clock().advance(600000);
  fake_idle(app).set(299999);
  EXPECT_TRUE(steps.track().empty());
  fake_idle(app).set(300000);
  auto e = steps.track();
  ASSERT_EQ(names_of(e), (std::vector<std::string>{"session://state", "session://prompt"}));
  int64_t idle_start = now() - 300000;
  EXPECT_EQ(e[0].payload["idle_started_at"], idle_start);
  EXPECT_EQ(dump_json(e[1].payload), R"({"kind":"idle"})");
  EXPECT_EQ(active_session(app)->idle_started_at, idle_start);
  // Still idle: no second prompt.
  fake_idle(app).set(301000);
  EXPECT_TRUE(after(1000).empty());

  // Kept: no prompt while the stretch lasts; active again, then idle again, prompts again.
  std::string id = active_session(app)->record.id;
  ASSERT_TRUE(app.call("session_idle_response", {{"sessionId", id}, {"idleStartedAt", idle_start}, {"action", "keep"}})
                  .ok);
  EXPECT_TRUE(after(1000).empty());
  fake_idle(app).set(500);
  EXPECT_TRUE(after(1000).empty());
  EXPECT_FALSE(active_session(app)->idle_answered);
  fake_idle(app).set(300000);
  EXPECT_EQ(names_of(after(1000)), (std::vector<std::string>{"session://state", "session://prompt"}));
}

TEST_F(IdlePrompt, TheIdleStartIsNeverBeforeTheSegment) {
  app.clock().advance(10000);
  fake_idle(app).set(4000000000u);
  auto e = steps.track();
  ASSERT_EQ(names_of(e), (std::vector<std::string>{"session://state", "session://prompt"}));
  EXPECT_EQ(active_session(app)->idle_started_at, segment_start);
}

TEST_F(IdlePrompt, PausedOrLaunchingSessionsAreNotPrompted) {
  app.clock().advance(600000);
  fake_idle(app).set(400000);
  sessions_of(app).lock()->value().launching = true;
  EXPECT_TRUE(steps.track().empty());
  sessions_of(app).lock()->value().launching = false;
  ASSERT_TRUE(app.call("session_pause").ok);
  EXPECT_TRUE(after(1000).empty());
  EXPECT_FALSE(active_session(app)->idle_started_at);
  // After the resume the prompt comes as soon as the idle time is at the threshold.
  ASSERT_TRUE(app.call("session_resume").ok);
  int64_t resumed = now();
  auto e = after(1000);
  ASSERT_EQ(names_of(e), (std::vector<std::string>{"session://state", "session://prompt"}));
  EXPECT_EQ(active_session(app)->idle_started_at, resumed);
}

TEST(TrackerThreads, ASlowTickDelaysTheNextOnes) {
  using std::chrono::milliseconds;
  std::chrono::steady_clock::time_point t0{};
  // On time: one second after the last deadline.
  EXPECT_EQ(next_tracker_deadline(t0 + milliseconds(1000), t0 + milliseconds(1200)), t0 + milliseconds(2000));
  // A tick that took 2.5 s: a second after it ended, not at once.
  EXPECT_EQ(next_tracker_deadline(t0 + milliseconds(1000), t0 + milliseconds(3500)), t0 + milliseconds(4500));
}

TEST(TrackerThreads, TheLoopsEndAtExit) {
  TestApp app(1709640000000, false);
  app.run_background_threads(true);
  ASSERT_TRUE(app.start());
  app.stop();  // joins both threads; a loop that ignored its stop channel would hang here
}

TEST(TrackerThreads, WithoutASessionTheLoopsSleepUntilOneOpens) {
  // Each loop on a thread of the test's own, with the stop channel the program would give it.
  using Loop = std::function<void(Host&, StopChannel::Receiver)>;
  TickerSchedule update_tomorrow;
  update_tomorrow.update_due = std::chrono::hours(24);
  struct Case {
    const char* name;
    Loop loop;
    // What shows that the loop follows the session.
    std::function<bool(TestApp&)> follows;
  };
  const Case cases[] = {
      {"tracker", [](Host& h, StopChannel::Receiver rx) { tracker_loop(h, std::move(rx)); },
       [](TestApp& app) { return fake_idle(app).wait_calls(2, std::chrono::seconds(60)); }},
      {"ticker",
       [&](Host& h, StopChannel::Receiver rx) { ticker_loop(h, std::move(rx), update_tomorrow); },
       [](TestApp& app) {
         auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         for (;;) {
           for (const auto& e : app.host().events())
             if (e.name == "session://tick") return true;
           if (std::chrono::steady_clock::now() >= until) return false;
           app.host().wait_and_pump(std::chrono::milliseconds(200));
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app;
    std::string task = make_task_id(app, "Write");
    auto [tx, rx] = StopChannel::make();
    sessions_of(app).wake_on_open(rx.waker());
    std::thread thread([&, rx = std::move(rx)]() mutable { c.loop(app.host(), std::move(rx)); });
    // Its first pass finds no session; then it sleeps with nothing due for a day or ever.
    EXPECT_TRUE(tx.wait_receiver_sleeping_until(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    EXPECT_EQ(fake_idle(app).calls(), 0);
    // Only the session's opening can wake it.
    ASSERT_TRUE(app.call("session_start", {{"taskId", task}, {"mode", "open"}}).ok);
    EXPECT_TRUE(c.follows(app));
    // Stopped, it sleeps again.
    ASSERT_TRUE(app.call("session_stop", {{"outcome", "done"}}).ok);
    app.settle();
    EXPECT_TRUE(tx.wait_receiver_sleeping_until(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    tx.send(StopMessage{});
    thread.join();
  }
}

}  // namespace
}  // namespace velkin::testing
