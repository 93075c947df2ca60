/*
 * Checks how tracker state held in memory reaches the activity_span table and what a change of
 * session does to it. Each test fills the state by hand, flushes it through a real connection and
 * looks at both the rows and what is left in memory. A successful flush empties the pending spans
 * but keeps the open one, which later flushes write again under the same id. Time comes from a
 * manual clock, so gaps are exact to the millisecond.
 */
#include <gtest/gtest.h>

#include "session/session_helpers.h"

namespace velkin::testing {
namespace {

// The app must be declared before task, whose initializer uses it. The state t belongs to the test
// and is not the tracker inside the app, which only the last test uses.
struct Flush : ::testing::Test {
  TestApp app;
  ManualClock clock{100000};
  TrackerState t;
  std::string task = make_task_id(app, "Write");

  void SetUp() override {
    // The session row comes first, since the spans carry its id. Setting the context at 100000
    // also starts the flush clock there.
    put_session(app, "S", task, 0, std::nullopt);
    SessionStatus st;
    st.session_id = "S";
    st.task_id = task;
    set_tracker_context(t, st, clock);
  }
  ActivitySpan span(const std::string& id, int64_t start, int64_t end, std::optional<std::string> item = std::nullopt) {
    return ActivitySpan{id, "S", start, end, "ed", "Editor", std::nullopt, false, std::move(item)};
  }
  // The connection is released on return, so a test can query through the app right afterwards.
  Status flush(bool close) {
    auto conn = app.db().lock();
    return flush_activity(t, *conn, clock, close);
  }
};

TEST_F(Flush, NothingToWriteTouchesNoTableButCountsAsAFlush) {
  // Any insert would abort, so a flush that succeeds proves that none was tried.
  run_sql(app, "CREATE TRIGGER refuse BEFORE INSERT ON activity_span BEGIN SELECT RAISE(ABORT, 'no'); END");
  clock.set(123456);
  ASSERT_TRUE(flush(true).ok());
  EXPECT_EQ(t.last_flush_at, 123456);
}

TEST_F(Flush, ClosingEndsTheOpenSpanByTheGapRule) {
  struct Case {
    int64_t now_minus_last;
    bool ends_now;
  };
  // A gap of up to 3000 ms ends the span now: 95000 + 3000 gives 98000. At 3001, or when the clock
  // has gone back, the end stays at 95000.
  const Case cases[] = {{0, true}, {3000, true}, {3001, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now_minus_last);
    // The same id in every round rewrites one row. Its end may also move back, from 98000 in the
    // second round to 95000 in the third.
    t.open_span = span("O", 90000, 95000);
    t.last_sample_at = 95000;
    clock.set(95000 + c.now_minus_last);
    ASSERT_TRUE(flush(true).ok());
    int64_t want = c.ends_now ? clock.now_ms() : 95000;
    // Closing sets the end but leaves the span in the state, so it can still be read here.
    EXPECT_EQ(t.open_span->ended_at, want);
    EXPECT_EQ(count(app, "SELECT ended_at FROM activity_span WHERE id = 'O'"), want);
  }
  // Without closing, the end stays where the last observation left it.
  t.open_span->ended_at = 96000;
  clock.set(99000);
  ASSERT_TRUE(flush(false).ok());
  EXPECT_EQ(count(app, "SELECT ended_at FROM activity_span WHERE id = 'O'"), 96000);
}

TEST_F(Flush, TheOpenSpanIsRewrittenInPlaceAndPendingOnesLeave) {
  // The item has to exist, because a span naming an unknown item is written without it.
  put_item(app, "I1", "open", std::nullopt, "url", "https://a.example", 1);
  t.pending_spans.push_back(span("P", 80000, 85000));
  t.open_span = span("O", 85000, 86000);
  ASSERT_TRUE(flush(false).ok());
  EXPECT_TRUE(t.pending_spans.empty());
  ASSERT_TRUE(t.open_span);
  t.open_span->ended_at = 90000;
  t.open_span->item_id = "I1";
  t.open_span->app_name = "Renamed";  // not taken over: the row keeps what it opened with
  ASSERT_TRUE(flush(false).ok());
  // Two rows after two flushes: the second updated O instead of adding it again.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 2);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span WHERE id = 'O' AND ended_at = 90000 AND item_id = 'I1'"
                       " AND app_name = 'Editor' AND started_at = 85000"),
            1);
}

TEST_F(Flush, AFailedFlushKeepsEverythingForTheNextOne) {
  // Refusing P2 rather than P1 lets one insert succeed first, so the rollback has something to
  // undo.
  run_sql(app, "CREATE TRIGGER refuse BEFORE INSERT ON activity_span WHEN NEW.id = 'P2' BEGIN"
               " SELECT RAISE(ABORT, 'full'); END");
  t.pending_spans = {span("P1", 1000, 2000), span("P2", 2000, 3000)};
  t.open_span = span("O", 3000, 4000);
  t.last_flush_at = 7;
  auto r = flush(false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(display_app_error(r.error()), "constraint violated: full");
  EXPECT_EQ(t.pending_spans.size(), 2u);
  EXPECT_EQ(t.last_flush_at, 7);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 0);  // one transaction: nothing of it stays
  run_sql(app, "DROP TRIGGER refuse");
  ASSERT_TRUE(flush(false).ok());
  // A repeated flush must not add rows: P1, P2 and O remain three.
  ASSERT_TRUE(flush(false).ok());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 3);
}

TEST_F(Flush, ASpanOfADeletedItemIsWrittenWithoutIt) {
  // The item was in the workspace when the span took it in, then removed and deleted.
  t.pending_spans.push_back(span("P", 1000, 2000, "GONE"));
  ASSERT_TRUE(flush(false).ok());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span WHERE id = 'P' AND item_id IS NULL"), 1);
}

TEST_F(Flush, TheContextDecidesWhatStays) {
  t.pending_spans.push_back(span("P", 1000, 2000));
  t.last_sample_at = 2000;
  SessionStatus same;
  same.session_id = "S";
  same.task_id = task;
  clock.set(200000);
  // The same session and task again: the unwritten span stays, and the flush clock keeps 100000
  // although the time is now 200000.
  set_tracker_context(t, same, clock);
  EXPECT_EQ(t.pending_spans.size(), 1u);
  EXPECT_EQ(t.last_flush_at, 100000);
  // A status without a session drops the unwritten spans and restarts the flush clock.
  set_tracker_context(t, SessionStatus{}, clock);
  EXPECT_FALSE(t.context);
  EXPECT_TRUE(t.pending_spans.empty());
  EXPECT_FALSE(t.last_sample_at);
  EXPECT_EQ(t.last_flush_at, 200000);
  // The dropped span was not written on the way out, so whoever wants it kept must flush before
  // changing the context.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 0);
}

TEST_F(Flush, TheOpenSessionFlushFollowsOnlyThatSession) {
  auto& tracker = tracker_of(app);
  {
    auto g = tracker.lock();
    *g = t;
    g->pending_spans.push_back(span("P", 1000, 2000));
  }
  {
    auto conn = app.db().lock();
    ASSERT_TRUE(flush_open_session_activity(*conn, clock, tracker).ok());
  }
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 1);
  // The database's open session is another one: nothing is written.
  run_sql(app, "UPDATE session SET ended_at = 5, outcome = 'done'");
  // The open session is now S2 while the tracker's context still names S.
  put_session(app, "S2", task, 10, std::nullopt);
  tracker.lock()->pending_spans.push_back(span("P2", 3000, 4000));
  {
    auto conn = app.db().lock();
    ASSERT_TRUE(flush_open_session_activity(*conn, clock, tracker).ok());
  }
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 1);
  // The mismatch is not an error, and the span stays in memory instead of being dropped.
  EXPECT_EQ(tracker.lock()->pending_spans.size(), 1u);
}

}  // namespace
}  // namespace velkin::testing
