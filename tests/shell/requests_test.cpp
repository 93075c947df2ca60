/*
 * Checks what the shell does with requests to stop, quit, pause or open the main window, whether
 * they come from a command or a click in the tray. ShellRequests puts sessions straight into the
 * database and the held state, so it tests the recording and announcing of a request;
 * ShellSessionFlows starts them through the commands and follows a confirmed quit down to the
 * stored rows. A stop or quit request is recorded under a session's id, and a dismissal naming
 * another id leaves it in place.
 */
#include <gtest/gtest.h>

#include "session/session.h"
#include "shell/shell.h"
#include "support/test_app.h"

namespace velkin::testing {
namespace {

class ShellRequests : public ::testing::Test {
 protected:
  void open_session(const std::string& id = "S1") {
    // The shared task is inserted only once, so a second session can be opened beside the first;
    // the session insert has no such guard and needs a new id. The row alone is not enough:
    // hold_session makes it the session the app holds as open.
    auto conn = app.db().lock();
    exec_sql(*conn, "INSERT OR IGNORE INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1);"
                    "INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)"
                    " VALUES ('" + id + "', 'T', 'open', 1, 1, 1, 1)");
    conn.unlock();
    hold_session(app, id, "T", 1, 1);
  }
  // Ends the session without a command: the held state and the row change, but the shell is not
  // told. That lets a test keep a request that outlives its session, or call sync_shell by hand.
  void end_session(const std::string& id) {
    *app.host().state().get<Sessions>()->lock() = std::nullopt;
    auto conn = app.db().lock();
    exec_sql(*conn, "UPDATE session SET ended_at = 2, outcome = 'done' WHERE id = '" + id + "'");
  }
  // Renders an event as name@target payload, or name payload when it has no target, so one string
  // also shows who receives it.
  std::vector<std::string> names(const std::vector<RecordedEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.name + (e.target ? "@" + *e.target : "") + " " + dump_json(e.payload));
    return out;
  }
  TestApp app;
};

TEST_F(ShellRequests, StopRequestWithoutASession) {
  auto r = app.call("session_request_stop");
  EXPECT_EQ(dump_json(r.value), R"({"code":"invalid","message":"no session is open"})");
  EXPECT_TRUE(r.events.empty());
  ::testing::internal::CaptureStderr();
  // A tray click has no caller to return an error to, so it goes to stderr.
  app.host().tray()->click("stop");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tray action: no session is open\n");
}

TEST_F(ShellRequests, StopRequestBringsTheMainWindowAndTellsItsPage) {
  open_session();
  (void)app.host().window("main")->hide();
  auto r = app.call("session_request_stop");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, "S1");
  auto ev = names(r.events);
  ASSERT_EQ(ev.size(), 2u);
  // The state event has no target, while the hand-off goes to the main window only. The state is
  // compared by prefix, which leaves its further fields open.
  EXPECT_EQ(ev[0].rfind("session://state {\"state\":\"running\",\"session_id\":\"S1\"", 0), 0u) << ev[0];
  EXPECT_EQ(ev[1], R"(session://handoff@main {"session_id":"S1"})");
  EXPECT_TRUE(app.host().window_state("main").visible);
  EXPECT_TRUE(app.host().window_state("main").focused);
  // Twice: one record, two events.
  EXPECT_EQ(names(app.call("session_request_stop").events).back(), R"(session://handoff@main {"session_id":"S1"})");
  EXPECT_EQ(app.call("session_handoff_pending").value, "S1");
  // Dismissing S9 answers null like a success but leaves the request for S1; only the matching id
  // clears it, and leaving the id out is refused.
  EXPECT_TRUE(app.call("session_handoff_dismiss", {{"sessionId", "S9"}}).value.is_null());
  EXPECT_EQ(app.call("session_handoff_pending").value, "S1");
  app.call("session_handoff_dismiss", {{"sessionId", "S1"}});
  EXPECT_TRUE(app.call("session_handoff_pending").value.is_null());
  EXPECT_TRUE(app.call("session_handoff_dismiss").refused());
}

TEST_F(ShellRequests, AnEndedSessionClearsTheHandOffRequest) {
  open_session();
  app.call("session_request_stop");
  end_session("S1");
  sync_shell(app.host(), SessionStatus{});
  EXPECT_TRUE(app.call("session_handoff_pending").value.is_null());
}

TEST_F(ShellRequests, QuitWithoutASessionExitsAtOnce) {
  (void)app.host().window("main")->hide();
  app.host().tray()->click("quit");
  EXPECT_EQ(app.host().exit_requested(), 0);
  EXPECT_TRUE(app.host().take_events().empty());
  EXPECT_FALSE(app.host().window_state("main").visible);
}

TEST_F(ShellRequests, QuitWithASessionAsksFirstAndKeepsTheFirstRequest) {
  open_session("A");
  // Drops the events of opening the session, so the four counted below are two from each click,
  // the quit request second.
  app.host().take_events();
  app.host().tray()->click("quit");
  app.host().tray()->click("quit");
  EXPECT_FALSE(app.host().exit_requested());
  auto ev = names(app.host().take_events());
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[1], R"(app://quit@main {"session_id":"A"})");
  EXPECT_EQ(ev[3], R"(app://quit@main {"session_id":"A"})");
  EXPECT_EQ(app.call("app_quit_pending").value, "A");
  // A is stopped elsewhere and B started: the request still names A until dismissed.
  end_session("A");
  open_session("B");
  app.host().tray()->click("quit");
  EXPECT_EQ(names(app.host().take_events()).back(), R"(app://quit@main {"session_id":"A"})");
  app.call("app_quit_dismiss", {{"sessionId", "B"}});
  EXPECT_EQ(app.call("app_quit_pending").value, "A");
  app.call("app_quit_dismiss", {{"sessionId", "A"}});
  app.host().tray()->click("quit");
  EXPECT_EQ(names(app.host().take_events()).back(), R"(app://quit@main {"session_id":"B"})");
}

TEST_F(ShellRequests, AppOpenAndUnknownTrayItems) {
  (void)app.host().window("main")->hide();
  EXPECT_TRUE(app.call("app_open").value.is_null());
  EXPECT_TRUE(app.host().window_state("main").visible);
  ::testing::internal::CaptureStderr();
  app.host().tray()->click("nonsense");
  app.host().tray()->click("current");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  app.host().remove_window("main");
  EXPECT_EQ(dump_json(app.call("app_open").value), R"({"code":"not_found","message":"main window not found"})");
}

}  // namespace
}  // namespace velkin::testing

namespace velkin::testing {
namespace {

// Sessions started for real, as the page starts them.
class ShellSessionFlows : public ::testing::Test {
 protected:
  std::string start_session() {
    auto t = app.call("task_create", {{"input", {{"title", "Write"}, {"next_step", "outline"}}}});
    task = t.value["id"];
    auto s = app.call("session_start", {{"taskId", task}, {"mode", "open"}});
    EXPECT_TRUE(s.ok) << dump_json(s.value);
    app.settle();
    return s.value["session_id"];
  }
  std::string task;
  TestApp app;
};

TEST_F(ShellSessionFlows, ConfirmedQuitStopsAsPausedKeepingTheNextStep) {
  auto id = start_session();
  // Without a recorded request nothing stops, but the open span is written.
  auto none = app.call("app_stop_and_quit", {{"sessionId", id}});
  EXPECT_EQ(none.message(), "no matching Quit request");
  EXPECT_FALSE(app.host().exit_requested());
  app.host().tray()->click("quit");
  // The id has to match the recorded request, not just the open session: the first call names the
  // right session before any request, this one a wrong session after it, and both get the same
  // answer.
  auto wrong = app.call("app_stop_and_quit", {{"sessionId", "other"}});
  EXPECT_EQ(wrong.message(), "no matching Quit request");
  app.clock().advance(60000);
  auto r = app.call("app_stop_and_quit", {{"sessionId", id}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(app.host().exit_requested(), 0);
  auto conn = app.db().lock();
  // Quitting stops the session as paused, and its hand-off note takes the task's next step, which
  // also stays on the task.
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM session WHERE outcome = 'paused' AND handoff_note = 'outline' AND ended_at IS NOT NULL"), 1);
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM task WHERE status = 'todo' AND next_step = 'outline'"), 1);
  conn.unlock();
  auto tray = app.host().tray()->items();
  EXPECT_EQ(tray[0].text, "No active session");
}

TEST_F(ShellSessionFlows, ConfirmingForAnotherSessionIsRefused) {
  auto a = start_session();
  app.host().tray()->click("quit");
  ASSERT_TRUE(app.call("session_stop", {{"outcome", "done"}}).ok);
  auto b = start_session();
  // a still matches the recorded request, so the refusal comes from a second comparison, with the
  // session now open; b stays open.
  auto r = app.call("app_stop_and_quit", {{"sessionId", a}});
  EXPECT_EQ(r.message(), "the session changed while confirming Quit");
  EXPECT_FALSE(app.host().exit_requested());
  EXPECT_EQ(app.call("session_current").value["session_id"], b);
}

TEST_F(ShellSessionFlows, ConfirmingAfterTheSessionEndedJustQuits) {
  auto id = start_session();
  app.host().tray()->click("quit");
  ASSERT_TRUE(app.call("session_stop", {{"outcome", "abandoned"}}).ok);
  ASSERT_TRUE(app.call("app_stop_and_quit", {{"sessionId", id}}).ok);
  EXPECT_EQ(app.host().exit_requested(), 0);
  auto conn = app.db().lock();
  // The outcome stays abandoned: with nothing open, the quit must not stop the session again as
  // paused.
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM session WHERE outcome = 'abandoned'"), 1);
}

TEST_F(ShellSessionFlows, TrayTogglePausesAndResumes) {
  ::testing::internal::CaptureStderr();
  app.host().tray()->click("toggle");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tray action: no session is open\n");
  start_session();
  app.host().tray()->click("toggle");
  EXPECT_EQ(app.call("session_current").value["state"], "paused");
  // The tray text is refreshed by queued work, so pump comes first. The label names what the next
  // click does.
  app.host().pump();
  EXPECT_EQ(app.host().tray()->items()[1].text, "Resume");
  app.host().tray()->click("toggle");
  EXPECT_EQ(app.call("session_current").value["state"], "running");
  app.host().pump();
  EXPECT_EQ(app.host().tray()->items()[1].text, "Pause");
}

}  // namespace
}  // namespace velkin::testing
