#include <gtest/gtest.h>

#include "session/session_helpers.h"
#include "stats/timeline.h"

namespace velkin::testing {
namespace {

struct Timeline : ::testing::Test {
  TestApp app;
  std::string task = make_task_id(app, "Write");

  ActivitySpan span(int64_t start, int64_t end, std::optional<std::string> app_id,
                    std::optional<std::string> app_name = std::nullopt, bool idle = false,
                    std::optional<std::string> item = std::nullopt) {
    return ActivitySpan{"x", "S", start, end, std::move(app_id), std::move(app_name), std::nullopt, idle,
                        std::move(item)};
  }
  ActivitySummary build(std::vector<ActivitySpan> spans) {
    auto conn = app.db().lock();
    auto r = build_timeline(*conn, task, std::move(spans));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : display_app_error(r.error()));
    return r.ok() ? *r : ActivitySummary{};
  }
  std::string json(const ActivitySummary& s) { return dump_json(activity_summary_json(s)); }
};

TEST_F(Timeline, EmptyAndIdleOnly) {
  EXPECT_EQ(json(build({})), R"({"timeline":[],"tracked_ms":0,"idle_ms":0,"on_task_pct":null})");
  EXPECT_EQ(json(build({span(0, 1000, std::nullopt, std::nullopt, true), span(2000, 2500, "ed", "Ed", true)})),
            R"({"timeline":[{"kind":"idle","item_id":null,"app_id":null,"label":"Idle","duration_ms":1500}],)"
            R"("tracked_ms":1500,"idle_ms":1500,"on_task_pct":null})");
}

TEST_F(Timeline, GroupsLabelsAndTheirOrder) {
  put_item(app, "I1", "open", std::nullopt, "url", "https://b.example/", 1, std::string("Docs"));
  auto s = build({
      span(0, 1000, "Code.exe", "Code"),
      span(1000, 3000, "code.EXE", "Other name"),  // same app, any case: the first span names it
      span(3000, 4000, "term", ""),                 // an empty name: its app id, as recorded (bytes: after "U")
      span(4000, 5000, std::nullopt, std::nullopt),
      span(5000, 6000, "ed", "Docs", false, "I1"),  // an item line and an app line with one label
      span(6000, 7000, "ed", "Docs", false, "GONE"),
  });
  EXPECT_EQ(dump_json(activity_summary_json(s)["timeline"]),
            R"([{"kind":"app","item_id":null,"app_id":"code.exe","label":"Code","duration_ms":3000},)"
            R"({"kind":"item","item_id":"I1","app_id":null,"label":"Docs","duration_ms":1000},)"
            R"({"kind":"app","item_id":null,"app_id":"ed","label":"Docs","duration_ms":1000},)"
            R"({"kind":"app","item_id":null,"app_id":null,"label":"Unknown app","duration_ms":1000},)"
            R"({"kind":"app","item_id":null,"app_id":"term","label":"term","duration_ms":1000}])");
  EXPECT_EQ(s.tracked_ms, 7000);
  // Two of seven active seconds carry an item (the deleted one included); the workspace is empty.
  EXPECT_EQ(json(s).substr(json(s).find("\"on_task_pct\"")), R"("on_task_pct":28.57142857142857})");
}

TEST_F(Timeline, TheShareOnTheTask) {
  // Active time but neither a workspace nor an item: nothing to measure against.
  EXPECT_EQ(build({span(0, 1000, "ed")}).on_task_pct, std::nullopt);
  // A workspace, none of it used: 0.
  save_task_workspace(app, task, Json::array({app_entry("/usr/bin/Code.exe")}));
  std::string none_on_task = json(build({span(0, 1000, "ed")}));
  EXPECT_EQ(none_on_task.substr(none_on_task.find("\"on_task_pct\"")), R"("on_task_pct":0.0})");
  // Its application counts without an item, in any letter case.
  auto s = build({span(0, 1000, "CODE.EXE"), span(1000, 3000, "ed"), span(3000, 9000, std::nullopt, std::nullopt, true)});
  ASSERT_TRUE(s.on_task_pct);
  EXPECT_EQ(dump_json(Json(*s.on_task_pct)), "33.33333333333333");
  EXPECT_EQ(s.idle_ms, 6000);
  EXPECT_EQ(s.tracked_ms, 9000);
}

TEST_F(Timeline, ClippingToTheSegments) {
  put_session(app, "S", task, 0, std::nullopt);
  put_segment(app, "G1", "S", 0, 10000);
  put_segment(app, "G2", "S", 20000, std::nullopt);  // still open
  put_segment(app, "G3", "S", 30000, 30000);         // empty: yields nothing
  put_span(app, "A", "S", 5000, 25000, "ed");        // across the pause
  put_span(app, "B", "S", 12000, 18000, "ed");       // wholly inside the pause
  put_span(app, "C", "S", 26000, 40000, "term");     // cut at now
  put_span(app, "D", "S", 27000, 27000, "term");     // no length
  auto conn = app.db().lock();
  auto spans = clip_activity_spans(*conn, "S", 35000);
  ASSERT_TRUE(spans.ok());
  std::vector<std::tuple<std::string, int64_t, int64_t>> got;
  for (const auto& s : *spans) got.emplace_back(s.id, s.started_at, s.ended_at);
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, int64_t, int64_t>>{
                     {"A", 5000, 10000}, {"A", 20000, 25000}, {"C", 26000, 35000}}));
}

}  // namespace
}  // namespace velkin::testing
