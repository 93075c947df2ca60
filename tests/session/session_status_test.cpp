/*
 * Takes session and tracker functions from database rows to what they report: a status built and
 * serialized from the active session, session and segment rows opened, kept alive and closed, and
 * activity spans flushed from tracker memory. TestApp supplies the database, and the tests hold
 * its lock while calling these functions directly. Times are milliseconds passed in or read from a
 * ManualClock, so no result depends on real time. The tracker test is one sequence, in which each
 * step relies on the spans and rows left by the step before.
 */
#include <gtest/gtest.h>

#include "session/session.h"
#include "support/test_app.h"
#include "tracker/tracker.h"

namespace velkin {
namespace {

using testing::count_rows;
using testing::exec_sql;
using testing::TestApp;

// Absent ids, texts and times appear as null instead of being left out, while elapsed_ms and
// target_reached keep 0 and false. The whole string is compared, so a moved or renamed key fails
// too.
TEST(SessionStatus, IdleIsElevenKeysInOrder) {
  SessionStatus idle;
  EXPECT_EQ(serialize_session_status(idle),
            R"({"state":"idle","session_id":null,"task_id":null,"task_title":null,"task_next_step":null,"mode":null,)"
            R"("started_at":null,"target_ms":null,"elapsed_ms":0,"target_reached":false,"idle_started_at":null})");
}

TEST(SessionStatus, BuiltFromTheActiveSessionAndItsSegments) {
  TestApp app;
  auto conn = app.db().lock();
  // With now = 150000, G1 gives 60000, the open G2 gives 150000 - 120000 = 30000, and G3, which
  // would be 4000 - 5000 = -1000, counts as 0: together the 90000 expected below.
  exec_sql(*conn, R"(
    INSERT INTO task (id, title, next_step, created_at, updated_at) VALUES ('T', 'Write', 'outline', 1, 1);
    INSERT INTO session (id, task_id, mode, target_minutes, started_at, last_heartbeat, created_at, updated_at)
      VALUES ('S', 'T', 'pomodoro', 25, 0, 0, 0, 0);
    INSERT INTO session_segment (id, session_id, started_at, ended_at, created_at, updated_at) VALUES
      ('G1', 'S', 0, 60000, 0, 0), ('G2', 'S', 120000, NULL, 0, 0), ('G3', 'S', 5000, 4000, 0, 0);
  )");
  std::optional<ActiveSession> active = ActiveSession{};
  // The 25 minutes become target_ms = 25 * 60000 = 1500000.
  active->record = SessionRecord{"S", "T", "pomodoro", 25, 0, std::nullopt, 0, std::nullopt, std::nullopt};
  active->mode = SessionMode::Pomodoro;
  active->launching = true;
  active->paused = true;
  auto st = session_status(active, *conn, 150000);
  ASSERT_TRUE(st.ok());
  // A backwards segment adds nothing; the open one counts up to now. Paused wins over launching.
  EXPECT_EQ(serialize_session_status(*st),
            R"({"state":"paused","session_id":"S","task_id":"T","task_title":"Write","task_next_step":"outline",)"
            R"("mode":"pomodoro","started_at":0,"target_ms":1500000,"elapsed_ms":90000,"target_reached":false,)"
            R"("idle_started_at":null})");
  // The task gone: the status is still built, without its title.
  exec_sql(*conn, "PRAGMA foreign_keys = OFF; DELETE FROM task; PRAGMA foreign_keys = ON;");
  // launching is still true from above, so clearing paused alone brings out Launching.
  active->paused = false;
  st = session_status(active, *conn, 150000);
  ASSERT_TRUE(st.ok());
  EXPECT_TRUE(st->task_title == std::nullopt);
  EXPECT_EQ(st->state, SessionState::Launching);
}

TEST(SessionRows, HeartbeatOnlyTouchesAnOpenRow) {
  TestApp app;
  auto conn = app.db().lock();
  exec_sql(*conn, R"(
    INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1);
    INSERT INTO session (id, task_id, mode, started_at, ended_at, last_heartbeat, created_at, updated_at)
      VALUES ('OLD', 'T', 'open', 0, 100, 100, 0, 100);
  )");
  // A heartbeat for an ended session succeeds without changing the row, so the result does not
  // tell a caller whether it landed.
  ASSERT_TRUE(heartbeat_session(*conn, "OLD", 5000).ok());
  EXPECT_EQ(count_rows(*conn, "SELECT last_heartbeat FROM session WHERE id = 'OLD'"), 100);
  EXPECT_FALSE(open_session_row(*conn)->has_value());
  SessionRecord r{"NEW", "T", "open", std::nullopt, 200, std::nullopt, 200, std::nullopt, std::nullopt};
  ASSERT_TRUE(insert_session(*conn, r).ok());
  ASSERT_TRUE(insert_segment(*conn, "NEW", 200).ok());
  ASSERT_TRUE(heartbeat_session(*conn, "NEW", 5000).ok());
  auto open = open_session_row(*conn);
  ASSERT_TRUE(open->has_value());
  EXPECT_EQ((*open)->last_heartbeat, 5000);
  // The outer dereference opens the call's result, the inner one the optional start, which is
  // empty once no segment is open.
  EXPECT_EQ(**open_segment_start(*conn, "NEW"), 200);
  ASSERT_TRUE(close_open_segment(*conn, "NEW", 6000).ok());
  EXPECT_FALSE(open_segment_start(*conn, "NEW")->has_value());
  // The closed segment counts 6000 - 200 = 5800; the 99999 passed as now adds nothing.
  EXPECT_EQ(*session_elapsed_ms(*conn, "NEW", 99999), 5800);
}

TEST(Tracker, FlushWritesSpansOnceAndContextChangesDropThem) {
  TestApp app;
  ManualClock clock(10000);
  {
    auto conn = app.db().lock();
    exec_sql(*conn, R"(
      INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1);
      INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)
        VALUES ('S', 'T', 'open', 0, 0, 0, 0);
    )");
  }
  TrackerState t;
  SessionStatus st;
  st.session_id = "S";
  st.task_id = "T";
  // The context is set before the spans are added, because a change of context would drop them.
  set_tracker_context(t, st, clock);
  t.pending_spans.push_back(ActivitySpan{"A1", "S", 0, 1000, "a", "A", std::nullopt, false, std::nullopt});
  t.open_span = ActivitySpan{"A2", "S", 1000, 2000, "b", "B", std::string("title"), false, std::nullopt};
  t.last_sample_at = 5000;  // 5 s old: the span ends at the observation, not now
  auto conn = app.db().lock();
  // With true the open span's end moves from 2000 to the sample time 5000, although the clock
  // reads 10000.
  ASSERT_TRUE(flush_activity(t, *conn, clock, true).ok());
  EXPECT_TRUE(t.pending_spans.empty());
  ASSERT_TRUE(t.open_span);
  EXPECT_EQ(t.open_span->ended_at, 5000);
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM activity_span"), 2);
  // The open span's row is updated in place on the next flush.
  t.open_span->ended_at = 7000;
  // With false the end is stored as it stands in memory.
  ASSERT_TRUE(flush_activity(t, *conn, clock, false).ok());
  EXPECT_EQ(count_rows(*conn, "SELECT ended_at FROM activity_span WHERE id = 'A2'"), 7000);
  EXPECT_EQ(count_rows(*conn, "SELECT COUNT(*) FROM activity_span"), 2);
  // A failed write keeps the pending spans for later.
  t.pending_spans.push_back(ActivitySpan{"A3", "MISSING", 0, 1, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt});
  // No session row has the id MISSING, so the write is refused and A3 stays in memory.
  EXPECT_FALSE(flush_activity(t, *conn, clock, false).ok());
  EXPECT_EQ(t.pending_spans.size(), 1u);
  EXPECT_EQ(count_rows(*conn, "SELECT ended_at FROM activity_span WHERE id = 'A2'"), 7000);
  // The same context changes nothing; another drops every unwritten span.
  set_tracker_context(t, st, clock);
  EXPECT_EQ(t.pending_spans.size(), 1u);
  set_tracker_context(t, SessionStatus{}, clock);
  EXPECT_FALSE(t.context);
  EXPECT_TRUE(t.pending_spans.empty());
  EXPECT_FALSE(t.open_span);
}

}  // namespace
}  // namespace velkin
