#include <gtest/gtest.h>

#include "session/session_helpers.h"
#include "stats/history.h"

namespace velkin::testing {
namespace {

struct History : ::testing::Test {
  TestApp app{1000000};
  std::string a = make_task_id(app, "Alpha", {{"planned_minutes", 90}});
  std::string b = make_task_id(app, "Beta");

  Json list(Json task_id = "absent") {
    Json args = Json::object();
    if (task_id != "absent") args["taskId"] = task_id;
    auto r = app.call("sessions_list", args);
    EXPECT_TRUE(r.ok) << r.value;
    return r.value;
  }
  std::vector<std::string> ids(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["id"]);
    return out;
  }
};

TEST_F(History, NewestFirstWithTiesByIdAndTheActiveTime) {
  put_session(app, "S1", a, 1000, 5000);
  put_segment(app, "G1", "S1", 1000, 3000);
  put_segment(app, "G2", "S1", 4000, 4500);
  put_segment(app, "G3", "S1", 4800, 4700);  // backwards: adds nothing
  put_session(app, "S2", b, 9000, 9500);      // no segments
  put_session(app, "S3", a, 9000, 9100);
  put_session(app, "S4", b, 20000, std::nullopt);  // running
  put_segment(app, "G4", "S4", 20000, std::nullopt);

  auto all = list();
  EXPECT_EQ(ids(all), (std::vector<std::string>{"S4", "S3", "S2", "S1"}));
  EXPECT_EQ(list(nullptr), all);
  EXPECT_EQ(dump_json(all[3]),
            R"({"id":"S1","task_id":")" + a +
                R"(","task_title":"Alpha","mode":"open","target_minutes":null,"started_at":1000,"ended_at":5000,)"
                R"("outcome":"done","handoff_note":null,"active_ms":2500})");
  EXPECT_EQ(all[2]["active_ms"], 0);
  EXPECT_EQ(all[0]["ended_at"], nullptr);
  EXPECT_EQ(all[0]["outcome"], nullptr);
  EXPECT_EQ(all[0]["active_ms"], 1000000 - 20000);
  app.clock().advance(5000);
  EXPECT_EQ(list()[0]["active_ms"], 1005000 - 20000);

  auto of_a = list(a);
  EXPECT_EQ(ids(of_a), (std::vector<std::string>{"S3", "S1"}));
  EXPECT_EQ(of_a[1], all[3]) << "the segments of other tasks' sessions count nowhere else";
  EXPECT_EQ(list(b)[0], list()[0]);
  EXPECT_TRUE(list("no-such-task").empty());
}

TEST(HistoryText, RowsAreWrittenAsTheirValuesAre) {
  SessionRow full{"S\"1", "T", "Tit\xC3\xA9le\n\xFF", "pomodoro", 25, -5, 9000000000000, "done", "note \u00e9", 7};
  SessionRow open{"S2", "T2", "", "open", std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt, 0};
  for (const auto& r : {full, open}) {
    JsonText out;
    write_session_row_json(out, r);
    EXPECT_EQ(out.text(), dump_json(session_row_json(r)));
  }
  std::vector<SessionRow> rows = {full, open};
  EXPECT_EQ(session_rows_json_text(rows), dump_json(json_array(rows, session_row_json)));
  EXPECT_EQ(session_rows_json_text({}), "[]");
}

TEST_F(History, SegmentsEndWithTheirSession) {
  // A segment left open in an ended session counts to the session's end; a session's end
  // later than now is taken as stored by the history but cut at now by the task statistics.
  put_session(app, "S1", a, 1000, 3000);
  put_segment(app, "G1", "S1", 1000, std::nullopt);
  put_session(app, "S2", a, 900000, 1100000);
  put_segment(app, "G2", "S2", 900000, 1100000);
  auto rows = list(a);
  EXPECT_EQ(rows[1]["active_ms"], 2000);
  EXPECT_EQ(rows[0]["active_ms"], 200000);
  auto stats = app.call("stats_task", {{"taskId", a}});
  ASSERT_TRUE(stats.ok) << stats.value;
  EXPECT_EQ(dump_json(stats.value), R"({"id":")" + a + R"(","title":"Alpha","project_id":null,"planned_minutes":90,)"
                                        R"("actual_ms":102000})");
}

TEST_F(History, TaskStatsOfATaskWithoutSessionsAndOfNone) {
  auto r = app.call("stats_task", {{"taskId", b}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value["actual_ms"], 0);
  EXPECT_EQ(r.value["planned_minutes"], nullptr);
  auto missing = app.call("stats_task", {{"taskId", "nope"}});
  EXPECT_EQ(missing.error_code(), "not_found");
  EXPECT_EQ(missing.message(), "task not found");
  EXPECT_TRUE(app.call("stats_task").refused());
}

TEST_F(History, DetailShowsWhatTheTrackerHasNotWrittenYet) {
  start_session(app, a);
  std::string id = active_session(app)->record.id;
  int64_t t0 = app.clock().now_ms();
  {
    auto t = tracker_of(app).lock();
    t->pending_spans.push_back(ActivitySpan{"P", id, t0 + 1000, t0 + 4000, "ed", "Editor", std::nullopt, false,
                                            std::nullopt});
    t->open_span = ActivitySpan{"O", id, t0 + 4000, t0 + 5000, std::nullopt, std::nullopt, std::nullopt, true,
                                std::nullopt};
    t->last_sample_at = t0 + 5000;
  }
  app.clock().advance(6000);
  auto r = app.call("session_detail", {{"sessionId", id}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(r.value["session"]["id"], id);
  EXPECT_EQ(r.value["session"]["active_ms"], 6000);
  EXPECT_EQ(dump_json(r.value["timeline"]),
            R"([{"kind":"app","item_id":null,"app_id":"ed","label":"Editor","duration_ms":3000},)"
            R"({"kind":"idle","item_id":null,"app_id":null,"label":"Idle","duration_ms":1000}])");
  EXPECT_EQ(r.value["tracked_ms"], 4000);
  EXPECT_EQ(r.value["idle_ms"], 1000);
  EXPECT_EQ(r.value["on_task_pct"], nullptr);
  // Written without closing: the open span stays open where it was last seen.
  EXPECT_EQ(count(app, "SELECT ended_at FROM activity_span WHERE id = 'O'"), t0 + 5000);
  EXPECT_TRUE(tracker_state(app).open_span);
  EXPECT_TRUE(tracker_state(app).pending_spans.empty());
  std::vector<std::string> keys;
  for (auto& [k, v] : r.value.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"session", "timeline", "tracked_ms", "idle_ms", "on_task_pct"}));

  auto missing = app.call("session_detail", {{"sessionId", "nope"}});
  EXPECT_EQ(missing.error_code(), "not_found");
  EXPECT_EQ(missing.message(), "session not found");
}

}  // namespace
}  // namespace velkin::testing
