/*
 * Drives the session commands through a TestApp and checks their answers, the emitted events, the
 * database rows and the state kept in memory. The tests share a fixture with one task, and the
 * idle tests extend it with a running pomodoro that already carries an idle mark. Time is moved by
 * advancing the app's clock, so expected instants are exact to the millisecond. Where a background
 * pass would change the session, the tracker or the launches, the test writes the locked state
 * itself, and raw SQL makes the rows that the commands are not used to make.
 */
#include <gtest/gtest.h>

#include "launcher/launches.h"
#include "lib/ulid.h"
#include "session/session_helpers.h"

namespace velkin::testing {
namespace {

// GoogleTest builds a new fixture for each test, so nothing carries over between them. app has to
// stay declared before task, because members are initialised in that order and task's initialiser
// uses app.
struct SessionCommands : ::testing::Test {
  TestApp app;
  std::string task = make_task_id(app, "Write", {{"next_step", "outline"}});

  // Read afresh at each call: an instant needed after an advance has to be saved first.
  int64_t now() { return app.clock().now_ms(); }
  // Dereferences without a check, so a session must be open.
  std::string open_id() { return active_session(app)->record.id; }
  // What the tracker would hold after observing for a while.
  void give_tracker_spans() {
    // Needs a started session, since the spans take their session id from the tracker's context. A
    // failed ASSERT here leaves only this helper; the calling test goes on.
    auto t = tracker_of(app).lock();
    ASSERT_TRUE(t->context);
    t->pending_spans.push_back(ActivitySpan{"SPAN-P", t->context->session_id, now() - 5000, now() - 3000, "ed",
                                            "Editor", std::nullopt, false, std::nullopt});
    // Starts where the pending span ends, and ends a second before now. A flush that closes it at
    // now therefore stores a different ended_at from the one given here, which is how
    // StartRefusals can tell the two apart.
    t->open_span = ActivitySpan{"SPAN-O", t->context->session_id, now() - 3000, now() - 1000, "term", "Terminal",
                                std::nullopt, false, std::nullopt};
    t->last_sample_at = now() - 1000;
  }
};

TEST_F(SessionCommands, StartAnswersLaunchingThenTheLaunchEndsIt) {
  // Called directly and not through start_session, which would wait for the launch and throw away
  // the events this test compares.
  auto r = app.call("session_start", {{"taskId", task}, {"mode", "pomodoro"}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value["state"], "launching");
  EXPECT_EQ(r.value["mode"], "pomodoro");
  EXPECT_EQ(r.value["target_ms"], 1500000);  // the default 25 minutes
  EXPECT_EQ(r.value["elapsed_ms"], 0);
  EXPECT_EQ(r.value["task_title"], "Write");
  EXPECT_EQ(r.value["task_next_step"], "outline");
  EXPECT_EQ(r.value["started_at"], now());
  // First the state event of the answer itself. The launch reports from the blocking
  // pool, so its events may come before the call has returned or after.
  ASSERT_FALSE(r.events.empty());
  EXPECT_EQ(r.events[0].name, "session://state");
  EXPECT_EQ(r.events[0].payload, r.value);
  std::string id = r.value["session_id"];
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session WHERE id = '" + id +
                           "' AND mode = 'pomodoro' AND target_minutes = 25 AND ended_at IS NULL"),
            1);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session_segment WHERE session_id = '" + id + "' AND ended_at IS NULL"), 1);
  EXPECT_EQ(tracker_state(app).context, (TrackerContext{id, task}));

  // After settling, the launch's events are either in the answer or still in the host. Joining the
  // two lists in that order gives the same three events for both timings.
  app.settle();
  auto events = r.events;
  for (auto& e : app.host().take_events()) events.push_back(std::move(e));
  ASSERT_EQ(names_of(events), (std::vector<std::string>{"session://state", "session://launch", "session://state"}));
  EXPECT_EQ(events[2].payload["state"], "running");
  EXPECT_FALSE(active_session(app)->launching);

  auto current = app.call("session_current");
  EXPECT_EQ(current.value["state"], "running");
  // Reading the status is not a change, so it emits nothing.
  EXPECT_TRUE(current.events.empty());
}

TEST_F(SessionCommands, TheTargetRules) {
  struct Case {
    const char* mode;
    Json target;  // null: key left out
    const char* error;
    int64_t target_ms;  // -1: null
  };
  // 1 and 180 are the accepted ends of the range, 0 and 181 their nearest refused neighbours; 180
  // minutes give 180 * 60000 = 10800000 ms. An open session refuses 0 as well, so zero is not
  // taken for a missing target.
  const Case cases[] = {
      {"pomodoro", nullptr, nullptr, 1500000},
      {"pomodoro", 1, nullptr, 60000},
      {"pomodoro", 180, nullptr, 10800000},
      {"pomodoro", 0, "pomodoro length must be 1\u2013180 minutes", 0},
      {"pomodoro", 181, "pomodoro length must be 1\u2013180 minutes", 0},
      {"pomodoro", -5, "pomodoro length must be 1\u2013180 minutes", 0},
      {"open", nullptr, nullptr, -1},
      {"open", 25, "open sessions have no target", 0},
      {"open", 0, "open sessions have no target", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + dump_json(c.target));
    Json args = {{"taskId", task}, {"mode", c.mode}};
    // A null case leaves the key out altogether; the explicit null is tried after the loop.
    if (!c.target.is_null()) args["targetMinutes"] = c.target;
    auto r = app.call("session_start", args);
    if (c.error) {
      EXPECT_EQ(r.error_code(), "invalid");
      EXPECT_EQ(r.message(), c.error);
      EXPECT_TRUE(r.events.empty());
      // A refused start must leave no session behind, or the next case would fail for the wrong
      // reason.
      EXPECT_FALSE(active_session(app));
      continue;
    }
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(r.value["target_ms"], c.target_ms < 0 ? Json(nullptr) : Json(c.target_ms));
    // Waits for the launch, so that its late reports cannot fall into the next case. The stop then
    // makes room for the next start, as only one session may be open; its note puts back the next
    // step, which a stop without a note would clear.
    app.settle();
    ASSERT_TRUE(app.call("session_stop", {{"outcome", "abandoned"}, {"handoffNote", "outline"}}).ok);
  }
  // An explicit null is no target too.
  auto r = app.call("session_start", {{"taskId", task}, {"mode", "open"}, {"targetMinutes", nullptr}});
  EXPECT_TRUE(r.ok) << r.value;
}

TEST_F(SessionCommands, ThePomodoroSettingGivesTheDefaultLength) {
  // 50 minutes become 50 * 60000 = 3000000 ms when the start gives no target of its own.
  ASSERT_TRUE(app.call("settings_set", {{"key", "session.pomodoro_minutes"}, {"value", 50}}).ok);
  EXPECT_EQ(start_session(app, task, "pomodoro")["target_ms"], 3000000);
  ASSERT_TRUE(app.call("session_stop", {{"outcome", "abandoned"}}).ok);

  // A stored value of the wrong type is reported, not replaced by the default.
  run_sql(app, "UPDATE setting SET value = '\"long\"' WHERE key = 'session.pomodoro_minutes'");
  auto r = app.call("session_start", {{"taskId", task}, {"mode", "pomodoro"}});
  EXPECT_EQ(r.error_code(), "internal");
  // rfind with position 0 tests for a prefix; the rest of the message is left open and printed on
  // failure.
  EXPECT_EQ(r.message().rfind("setting 'session.pomodoro_minutes' has wrong type: ", 0), 0u) << r.message();
  // The setting is needed before a session can be written, so the failed start leaves no open row.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session WHERE ended_at IS NULL"), 0);
}

TEST_F(SessionCommands, StartRefusals) {
  // The arguments are checked before anything else.
  auto bad_mode = app.call("session_start", {{"taskId", task}, {"mode", "Open"}});
  EXPECT_TRUE(bad_mode.refused());
  // Sent as raw text to keep the literal 25.0: a number written with a fraction is refused even
  // when its value is whole.
  auto bad_target = app.call_raw("session_start", R"({"taskId":")" + task + R"(","mode":"pomodoro","targetMinutes":25.0})");
  EXPECT_TRUE(bad_target.refused());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session"), 0);

  start_session(app, task);
  // The spans show how far a start gets before it is refused. An unknown task stops it before the
  // flush, leaving no rows, while an open session stops it after the flush, leaving both.
  give_tracker_spans();
  // An unknown task is reported first, even with a session open.
  auto unknown = app.call("session_start", {{"taskId", "nope"}, {"mode", "open"}});
  EXPECT_EQ(unknown.error_code(), "not_found");
  EXPECT_EQ(unknown.message(), "task not found");
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 0);  // not even flushed

  auto again = app.call("session_start", {{"taskId", task}, {"mode", "open"}});
  EXPECT_EQ(again.message(), "a session is already open");
  EXPECT_TRUE(again.events.empty());
  // The activity was written all the same, the open span closed at now.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 2);
  EXPECT_EQ(count(app, "SELECT ended_at FROM activity_span WHERE id = 'SPAN-O'"), now());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session"), 1);
}

TEST_F(SessionCommands, ASessionOpenOnlyInTheDatabaseBlocksAStart) {
  // Only the row exists, with nothing in memory, so the refusal has to come from the database. The
  // null end is what makes the row count as open.
  put_session(app, "ROW", task, now() - 1000, std::nullopt);
  auto r = app.call("session_start", {{"taskId", task}, {"mode", "open"}});
  EXPECT_EQ(r.message(), "a session is already open");
  EXPECT_FALSE(active_session(app));
}

TEST_F(SessionCommands, DoneAndArchivedTasksCanBeWorkedOn) {
  // Neither status keeps a task from being started. The archived one is set by SQL between two
  // sessions, after the stop has done its own write to the task.
  ASSERT_TRUE(app.call("task_complete", {{"id", task}}).ok);
  EXPECT_EQ(start_session(app, task)["state"], "launching");
  ASSERT_TRUE(app.call("session_stop", {{"outcome", "done"}}).ok);
  run_sql(app, "UPDATE task SET status = 'archived' WHERE id = ?1", {task});
  EXPECT_EQ(start_session(app, task)["state"], "launching");
}

TEST_F(SessionCommands, StopEndsTheRowWritesTheNoteAndNotifies) {
  start_session(app, task);
  // Read before the stop, which empties the active session.
  std::string id = open_id();
  give_tracker_spans();
  {
    // L1 belongs to this session and L2 to none, so only L1 may go with the stop. The block
    // releases the lock before session_stop has to reach the same launches.
    auto l = app.host().state().get<Launches>()->lock();
    (*l)["L1"] = LaunchEntry{LaunchRecord{"L1", task, std::nullopt, id}, {}};
    (*l)["L2"] = LaunchEntry{LaunchRecord{"L2", task, std::nullopt, std::nullopt}, {}};
  }
  // Separates the stop from the start, so the instants checked below cannot be the start's by
  // accident.
  app.clock().advance(60000);
  auto r = app.call("session_stop", {{"outcome", "done"}, {"handoffNote", "  send it  "}});
  ASSERT_TRUE(r.ok) << r.value;
  // The answer equals the status built from a default SessionStatus, the one that stands for no
  // session.
  EXPECT_EQ(r.value, session_status_json(SessionStatus{}));
  ASSERT_EQ(r.event_names(), (std::vector<std::string>{"session://state", "tasks://changed"}));
  EXPECT_EQ(r.events[0].payload, r.value);
  // The heartbeat is moved to the end as well, so an ended row has last_heartbeat equal to
  // ended_at.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session WHERE id = '" + id + "' AND ended_at = " +
                           std::to_string(now()) + " AND outcome = 'done' AND handoff_note = '  send it  '" +
                           " AND last_heartbeat = ended_at"),
            1);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session_segment WHERE ended_at IS NULL"), 0);
  // The note exactly as sent; done completes the open task at the stop instant.
  auto t = app.call("tasks_list_completed").value;
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]["next_step"], "  send it  ");
  EXPECT_EQ(t[0]["status"], "done");
  EXPECT_EQ(t[0]["completed_at"], now());
  EXPECT_EQ(t[0]["updated_at"], now());
  // The tracker wrote everything first, then lost its context; the session's launches went.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 2);
  EXPECT_FALSE(tracker_state(app).context);
  EXPECT_FALSE(active_session(app));
  auto l = app.host().state().get<Launches>()->lock();
  EXPECT_EQ(l->size(), 1u);
  EXPECT_TRUE(l->count("L2"));
}

TEST_F(SessionCommands, StopOutcomesAndNotes) {
  struct Case {
    const char* outcome;
    Json note;  // "absent": key left out
    const char* status_before;
    Json next_step_after;
    const char* status_after;
    bool completed_now;
  };
  // Each case begins with the next step 'old'. A null note and a missing one both clear it, while
  // an empty string is stored as an empty string. An archived task takes the note but is not
  // completed, even with the outcome done.
  const Case cases[] = {
      {"paused", "later", "todo", "later", "todo", false},
      {"abandoned", nullptr, "todo", nullptr, "todo", false},
      {"abandoned", "absent", "todo", nullptr, "todo", false},
      {"paused", "", "todo", "", "todo", false},
      {"done", nullptr, "todo", nullptr, "done", true},
      {"done", "x", "archived", "x", "archived", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.outcome) + " " + dump_json(c.note) + " " + c.status_before);
    // Clearing completed_at here means that a value found later can only come from this case's
    // stop.
    run_sql(app, "UPDATE task SET status = ?2, next_step = 'old', completed_at = NULL WHERE id = ?1",
            {task, c.status_before});
    start_session(app, task);
    app.clock().advance(1000);
    Json args = {{"outcome", c.outcome}};
    if (c.note != "absent") args["handoffNote"] = c.note;
    ASSERT_TRUE(app.call("session_stop", args).ok);
    // Held until the end of the loop body, and so released before the next case writes through
    // run_sql.
    auto conn = app.db().lock();
    auto row = conn->query_optional<Json>("SELECT status, next_step, completed_at FROM task WHERE id = ?1", {task},
                                          [](const Row& r) {
                                            Json j;
                                            j["status"] = r.text(0);
                                            j["next_step"] = json_opt(r.opt_text(1));
                                            j["completed_at"] = json_opt(r.opt_i64(2));
                                            return j;
                                          });
    // Two layers are checked: that the query worked, and that it found a row. Both have to hold
    // before the double dereference below.
    ASSERT_TRUE(row.ok() && row->has_value());
    EXPECT_EQ((**row)["status"], c.status_after);
    EXPECT_EQ((**row)["next_step"], c.next_step_after);
    // The clock has not moved since the stop, so now() is still the stop instant.
    EXPECT_EQ((**row)["completed_at"], c.completed_now ? Json(now()) : Json(nullptr));
  }
}

TEST_F(SessionCommands, StopWithoutASessionAndAFailedStop) {
  auto none = app.call("session_stop", {{"outcome", "done"}});
  EXPECT_EQ(none.message(), "no session is open");
  EXPECT_TRUE(none.events.empty());
  EXPECT_TRUE(app.call("session_stop", {{"outcome", "Done"}}).refused());

  start_session(app, task);
  std::string id = open_id();
  // The task row refuses the write: everything of the stop is rolled back.
  run_sql(app, "CREATE TRIGGER no_task_write BEFORE UPDATE ON task BEGIN SELECT RAISE(ABORT, 'frozen'); END");
  auto r = app.call("session_stop", {{"outcome", "done"}});
  EXPECT_EQ(r.error_code(), "invalid");
  EXPECT_EQ(r.message(), "constraint violated: frozen");
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session WHERE ended_at IS NULL"), 1);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session_segment WHERE ended_at IS NULL"), 1);
  // Memory has to agree with the rolled-back rows: the session stays active and the tracker keeps
  // its context, as if no stop had been asked for.
  ASSERT_TRUE(active_session(app));
  EXPECT_EQ(tracker_state(app).context, (TrackerContext{id, task}));
}

TEST_F(SessionCommands, StoppingAPausedSessionEndsNoSegment) {
  start_session(app, task);
  app.clock().advance(1000);
  ASSERT_TRUE(app.call("session_pause").ok);
  int64_t paused_at = now();
  app.clock().advance(5000);
  ASSERT_TRUE(app.call("session_stop", {{"outcome", "paused"}}).ok);
  // The pause already closed the only segment, so its end stays at the pause while the session row
  // ends five seconds later. Otherwise the paused time would count as work.
  EXPECT_EQ(count(app, "SELECT MAX(ended_at) FROM session_segment"), paused_at);
  EXPECT_EQ(count(app, "SELECT ended_at FROM session"), now());
}

TEST_F(SessionCommands, PauseAndResume) {
  start_session(app, task);
  std::string id = open_id();
  // While still launching the session can be paused; it reads paused and stays launching.
  sessions_of(app).lock()->value().launching = true;
  // start_session has already let the launch end, so the launching flag is put back by hand to
  // reach this state.
  app.clock().advance(10000);
  auto p = app.call("session_pause");
  ASSERT_TRUE(p.ok) << p.value;
  EXPECT_EQ(p.value["state"], "paused");
  EXPECT_EQ(p.value["elapsed_ms"], 10000);
  EXPECT_EQ(p.event_names(), std::vector<std::string>{"session://state"});
  EXPECT_TRUE(active_session(app)->launching);
  EXPECT_EQ(active_session(app)->record.last_heartbeat, now());
  // The pause writes the heartbeat both to the row and to the record in memory, and the two must
  // stay equal.
  EXPECT_EQ(count(app, "SELECT last_heartbeat FROM session"), now());

  auto twice = app.call("session_pause");
  EXPECT_EQ(twice.message(), "session is already in that state");
  EXPECT_TRUE(twice.events.empty());

  // Paused time does not count.
  app.clock().advance(50000);
  EXPECT_EQ(app.call("session_current").value["elapsed_ms"], 10000);
  // Without this the flag set by hand would still be on, and the resumed session would not be
  // answering as one whose launch is over.
  sessions_of(app).lock()->value().launching = false;
  auto r = app.call("session_resume");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value["state"], "running");
  // A resume opens a second segment and leaves the first closed. Elapsed time is the sum over the
  // segments: 10000 ms before the pause and 3000 ms after it make the 13000 below.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session_segment WHERE session_id = '" + id + "'"), 2);
  EXPECT_EQ(count(app, "SELECT started_at FROM session_segment WHERE ended_at IS NULL"), now());
  app.clock().advance(3000);
  EXPECT_EQ(app.call("session_current").value["elapsed_ms"], 13000);
  EXPECT_EQ(app.call("session_resume").message(), "session is already in that state");
  // The refused resume must not add a third segment, which would count the same time twice.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session_segment"), 2);

  ASSERT_TRUE(app.call("session_stop", {{"outcome", "paused"}}).ok);
  // For session_keep_going this also shows that the open session is checked before the target.
  for (const char* name : {"session_pause", "session_resume", "session_keep_going"}) {
    EXPECT_EQ(app.call(name).message(), "no session is open") << name;
  }
}

TEST_F(SessionCommands, PausingAndResumingClearTheIdleMarks) {
  start_session(app, task);
  {
    // The block limits the lock's life to these writes; session_pause has to lock the same state
    // afterwards.
    auto s = sessions_of(app).lock();
    (*s)->idle_started_at = now() - 1000;
    (*s)->idle_answered = true;
    (*s)->target_reached = true;
  }
  ASSERT_TRUE(app.call("session_pause").ok);
  EXPECT_FALSE(active_session(app)->idle_started_at);
  EXPECT_FALSE(active_session(app)->idle_answered);
  EXPECT_TRUE(active_session(app)->target_reached);  // pausing leaves it
}

TEST_F(SessionCommands, KeepGoing) {
  start_session(app, task, "pomodoro", 1);
  std::string id = open_id();
  // One minute is 60000 ms, so this is one millisecond short of the target. The next step lands on
  // it exactly, which already counts as reached.
  app.clock().advance(59999);
  EXPECT_EQ(app.call("session_keep_going").message(), "the pomodoro target has not been reached");
  app.clock().advance(1);  // exactly the target
  // No ticker pass runs in this test, so the flag is set by hand; otherwise the cleared value in
  // the answer would prove nothing.
  sessions_of(app).lock()->value().target_reached = true;
  auto r = app.call("session_keep_going");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value["mode"], "open");
  EXPECT_EQ(r.value["target_ms"], nullptr);
  EXPECT_EQ(r.value["target_reached"], false);
  EXPECT_EQ(r.event_names(), std::vector<std::string>{"session://state"});
  // The row changes along with the answer: it becomes an open session with no target, under the
  // same id.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session WHERE id = '" + id +
                           "' AND mode = 'open' AND target_minutes IS NULL AND last_heartbeat = " +
                           std::to_string(now())),
            1);
  // Now open-ended: nothing left to keep going from.
  EXPECT_EQ(app.call("session_keep_going").message(), "the pomodoro target has not been reached");
}

TEST_F(SessionCommands, KeepGoingWhilePausedStaysPaused) {
  start_session(app, task, "pomodoro", 1);
  // 70 s of work is past the one-minute target before the pause. The target is thus measured on
  // counted time, which the pause freezes but does not take away.
  app.clock().advance(70000);
  ASSERT_TRUE(app.call("session_pause").ok);
  auto r = app.call("session_keep_going");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value["state"], "paused");
  EXPECT_EQ(r.value["mode"], "open");
}

// Gives each test a one-minute pomodoro that began 600 s ago, with an unanswered idle mark 300 s
// ago. The whole session is thus far past its target, and so is the part before the idle stretch.
struct IdleAnswer : SessionCommands {
  std::string id;
  int64_t segment_start = 0;
  void SetUp() override {
    start_session(app, task, "pomodoro", 1);
    id = open_id();
    // The clock has not moved since the start, so this is also the start stored in the open
    // segment.
    segment_start = now();
    app.clock().advance(600000);
    mark_idle(now() - 300000);
  }
  // What the tracker's idle prompt leaves in the session.
  void mark_idle(int64_t at) {
    // Both fields are written together under one lock, since an answered mark left over from
    // before would not be a fresh prompt.
    auto s = sessions_of(app).lock();
    (*s)->idle_started_at = at;
    (*s)->idle_answered = false;
  }
  // An empty session argument stands for the fixture's own session. The instant has to be the
  // marked one to the millisecond for the answer to be accepted.
  CallResult answer(const std::string& action, int64_t at, std::string session = "") {
    return app.call("session_idle_response",
                    {{"sessionId", session.empty() ? id : session}, {"idleStartedAt", at}, {"action", action}});
  }
};

TEST_F(IdleAnswer, AStalePromptIsRefused) {
  int64_t at = now() - 300000;
  // An answer has to match both the marked instant and the session id; here each is wrong in turn
  // while the other is right.
  EXPECT_EQ(answer("keep", at + 1).message(), "the idle prompt is no longer current");
  EXPECT_EQ(answer("keep", at, "other").message(), "the idle prompt is no longer current");
  sessions_of(app).lock()->value().launching = true;
  EXPECT_EQ(answer("keep", at).message(), "the idle prompt is no longer current");
  sessions_of(app).lock()->value().launching = false;
  ASSERT_TRUE(app.call("session_pause").ok);
  // Pausing cleared the mark, so it is put back. That leaves the paused state as the only reason
  // for the refusal.
  mark_idle(at);
  EXPECT_EQ(answer("pause_from_idle", at).message(), "the idle prompt is no longer current");
  EXPECT_TRUE(app.call("session_idle_response", {{"sessionId", id}, {"idleStartedAt", at}, {"action", "stay"}})
                  .refused());
  // The raw text carries a fractional instant, which is refused as an argument, as is the unknown
  // action above.
  EXPECT_TRUE(app.call_raw("session_idle_response",
                           R"({"sessionId":")" + id + R"(","idleStartedAt":1.5,"action":"keep"})")
                  .refused());
}

TEST_F(IdleAnswer, KeepChangesNoRow) {
  int64_t at = now() - 300000;
  // The fixture has advanced the clock by ten minutes since the start, so a heartbeat written by
  // the answer would show as a different value.
  int64_t heartbeat = active_session(app)->record.last_heartbeat;
  auto r = answer("keep", at);
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value["idle_started_at"], nullptr);
  EXPECT_EQ(r.value["state"], "running");
  EXPECT_EQ(r.event_names(), std::vector<std::string>{"session://state"});
  EXPECT_TRUE(active_session(app)->idle_answered);
  EXPECT_EQ(active_session(app)->record.last_heartbeat, heartbeat);
  EXPECT_EQ(count(app, "SELECT last_heartbeat FROM session"), heartbeat);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session_segment WHERE ended_at IS NULL"), 1);
  // The first answer used up the mark, so repeating it with the same instant is stale.
  EXPECT_EQ(answer("keep", at).message(), "the idle prompt is no longer current");
}

TEST_F(IdleAnswer, PauseFromIdleEndsTheSegmentWhereTheIdleStretchBegan) {
  int64_t at = now() - 300000;
  // Set as though the ticker had already announced the target, to see whether the flag outlives
  // the shortened segment.
  sessions_of(app).lock()->value().target_reached = true;
  auto r = answer("pause_from_idle", at);
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value["state"], "paused");
  // 600000 ms had passed since the start and the last 300000 are cut off, which leaves 300000. The
  // segment ends at the idle start, yet the heartbeat is written at now, because the session
  // itself was alive until the answer.
  EXPECT_EQ(r.value["elapsed_ms"], 300000);
  EXPECT_EQ(count(app, "SELECT ended_at FROM session_segment"), at);
  EXPECT_EQ(count(app, "SELECT last_heartbeat FROM session"), now());
  // Still past the one-minute target: the prompt is not due again.
  EXPECT_TRUE(active_session(app)->target_reached);
  EXPECT_TRUE(active_session(app)->idle_answered);
  EXPECT_FALSE(active_session(app)->idle_started_at);
}

TEST_F(IdleAnswer, TheSegmentEndIsHeldBetweenItsStartAndNow) {
  struct Case {
    int64_t idle_from_start;  // the idle start, relative to the segment's start
    int64_t want_end;         // relative to the segment's start
    // True when the time left after the cut is still at least the one-minute target.
    bool target_reached_after;
  };
  // The segment began 600 s ago.
  const Case cases[] = {
      {-5000, 0, false},        // before the segment: a zero-length segment, and the target is due again
      {30000, 30000, false},    // below the minute
      {900000, 600000, true},   // after now: ends now
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idle_from_start);
    // The case before closed its segment and paused the session, so each case gets a new open
    // segment and a running session with the target marked as reached.
    run_sql(app, "DELETE FROM session_segment");
    put_segment(app, new_ulid(segment_start), id, segment_start, std::nullopt);
    {
      auto s = sessions_of(app).lock();
      (*s)->paused = false;
      (*s)->target_reached = true;
    }
    mark_idle(segment_start + c.idle_from_start);
    ASSERT_TRUE(answer("pause_from_idle", segment_start + c.idle_from_start).ok);
    // The end is max(start, min(idle start, now)) in effect. From -5000 it becomes 0, leaving no
    // time; 30000 is kept but is below 60000; 900000 is cut to the present 600000, which is still
    // past the target.
    EXPECT_EQ(count(app, "SELECT ended_at FROM session_segment"), segment_start + c.want_end);
    EXPECT_EQ(active_session(app)->target_reached, c.target_reached_after);
  }
}

TEST_F(IdleAnswer, PauseFromIdleNeedsAnOpenSegment) {
  // Closes the segment behind the command's back, so the session still runs in memory but has no
  // open segment to end.
  run_sql(app, "UPDATE session_segment SET ended_at = started_at");
  auto r = answer("pause_from_idle", now() - 300000);
  EXPECT_EQ(r.message(), "no active segment");
  EXPECT_TRUE(r.events.empty());
  // The refusal leaves memory as it was: the session is not paused and the idle mark stays, so the
  // prompt is not lost.
  EXPECT_FALSE(active_session(app)->paused);
  EXPECT_TRUE(active_session(app)->idle_started_at);
}

}  // namespace
}  // namespace velkin::testing
