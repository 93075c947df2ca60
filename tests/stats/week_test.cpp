/*
 * Tests the weekly statistics, from the bounds of a local day up to the stats_week answer and its
 * text. The fixtures pin the process time zone and the app's clock, write sessions, segments and
 * spans into the app's database, then call stats_week and compare its figures with ones worked out
 * by hand or counted from the rows. The zone has to be set before local days are computed, and the
 * rows have to be there before the call. Later tests hold two ways to one result against each
 * other: JSON written as text against JSON built as a value, and kept project sums against a
 * recount.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "session/session_helpers.h"
#include "stats/project_time.h"
#include "stats/week.h"

namespace velkin::testing {
namespace {

// The process time zone for one test.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // gave.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTz() {
    // An instance inside another puts back the outer one's zone: a test's CET over the fixture's
    // UTC0 ends as UTC0 again. tzset makes the C library read the variable anew.
    if (old_) ::setenv("TZ", old_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  // Empty when TZ was not set at all, which is not the same as set to an empty string; the
  // destructor then removes the variable.
  std::optional<std::string> old_;
};

CivilDate ymd(int y, unsigned m, unsigned d) {
  return CivilDate{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// Milliseconds since the epoch for a UTC time, whatever zone is in force, so expected instants
// don't depend on the zone under test.
int64_t utc(int y, unsigned m, unsigned d, int h = 0, int min = 0) {
  return (days_from_epoch(ymd(y, m, d)) * 86400 + h * 3600 + min * 60) * 1000;
}

constexpr int64_t kHour = 3600000;

TEST(LocalDayStart, DaysBeginAtLocalMidnightOrWhereTheClockChangeSkipsIt) {
  // One day, n days after a Monday, in one zone.
  struct Case {
    const char* tz;
    CivilDate monday;
    int n;
    int64_t start;       // the day's first instant
    int64_t length_ms;   // to the next day's
  };
  // POSIX zone strings count hours west of UTC: CET-1 is one hour ahead, XST3 three behind. So
  // Sunday 2024-03-31 in CET begins at 23:00 UTC on the 30th and lasts 23 hours, as the clock
  // jumps that night. These strings carry their own change-over rules; the named zones take theirs
  // from the system's zone data.
  const Case cases[] = {
      {"UTC0", ymd(2024, 3, 4), 0, utc(2024, 3, 4), 24 * kHour},
      {"CET-1CEST,M3.5.0,M10.5.0/3", ymd(2024, 3, 25), 6, utc(2024, 3, 30, 23), 23 * kHour},
      {"CET-1CEST,M3.5.0,M10.5.0/3", ymd(2024, 10, 21), 6, utc(2024, 10, 26, 22), 25 * kHour},
      {"Europe/Berlin", ymd(2024, 3, 25), 6, utc(2024, 3, 30, 23), 23 * kHour},
      // Daylight time from 00:00 local: the day begins at the change-over, the day before ends there.
      {"XST3XDT,M3.2.0/0,M11.1.0/1", ymd(2024, 3, 4), 5, utc(2024, 3, 9, 3), 24 * kHour},
      {"XST3XDT,M3.2.0/0,M11.1.0/1", ymd(2024, 3, 4), 6, utc(2024, 3, 10, 3), 23 * kHour},
      // Back from 01:00 to 00:00: midnight comes twice, the day begins at the first.
      {"XST3XDT,M3.2.0/0,M11.1.0/1", ymd(2024, 10, 28), 6, utc(2024, 11, 3, 2), 25 * kHour},
      {"America/Santiago", ymd(2024, 9, 2), 6, utc(2024, 9, 8, 4), 23 * kHour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + format_day(c.monday) + " +" + std::to_string(c.n));
    ScopedTz tz(c.tz);
    auto day = local_day_start(c.monday, c.n);
    // For a Sunday n + 1 is 7, the Monday after the week, so the function has to work one day past
    // it. The length is the distance between the two starts, never a fixed 24 hours.
    auto next = local_day_start(c.monday, c.n + 1);
    ASSERT_TRUE(day.ok() && next.ok());
    EXPECT_EQ(day->first, format_day(add_days(c.monday, c.n)));
    EXPECT_EQ(day->second, c.start);
    EXPECT_EQ(next->second - day->second, c.length_ms);
  }
}

// Members are built in the order they are declared and destroyed in reverse, so the zone is UTC
// before the app starts and until it is gone. Two project names differ only in case, so that their
// order has to be settled by id.
struct Week : ::testing::Test {
  ScopedTz tz{"UTC0"};
  TestApp app{utc(2024, 3, 13, 12)};  // Wednesday of the week of 2024-03-11
  std::string alpha = make_project_id(app, "alpha");
  std::string Alpha = make_project_id(app, "Alpha");
  std::string beta = make_project_id(app, "\u0392eta");  // a Greek capital beta

  CallResult week(const std::string& monday) { return app.call("stats_week", {{"startDate", monday}}); }
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value;
  // after a failed call the test goes on with whatever value came back.
  Json ok_week(const std::string& monday) {
    auto r = week(monday);
    EXPECT_TRUE(r.ok) << r.value;
    return r.value;
  }
  std::string task(const std::string& title, std::optional<std::string> project = std::nullopt) {
    Json extra = Json::object();
    // Without a project the key is left out of the request, not sent as null.
    if (project) extra["project_id"] = *project;
    return make_task_id(app, title, extra);
  }
  // A closed session with one segment over the same time.
  void worked(const std::string& id, const std::string& task_id, int64_t start, int64_t end) {
    // The session goes in before the segment that refers to it. The segment's id is the session's
    // with "-g" added, which the SQL in later tests relies on ('S1-g').
    put_session(app, id, task_id, start, end);
    put_segment(app, id + "-g", id, start, end);
  }
};

TEST_F(Week, RefusedStartDatesStillWriteTheTrackersSpans) {
  auto t = task("Write");
  put_session(app, "S", t, utc(2024, 3, 13), std::nullopt);
  {
    // The inner block lets go of the tracker before week() is called, since that call has to reach
    // the tracker to write its pending span.
    auto g = tracker_of(app).lock();
    g->context = TrackerContext{"S", t};
    g->pending_spans.push_back(ActivitySpan{"P", "S", utc(2024, 3, 13), utc(2024, 3, 13, 1), "ed", std::nullopt,
                                            std::nullopt, false, std::nullopt});
  }
  // Each text breaks the rule in its own way: 2024-01-09 is a Tuesday, the next lacks its zeros,
  // then come a space before, a space after, a trailing letter, and no date at all. 2024-01-08
  // itself is a Monday and passes below.
  for (const char* text : {"2024-01-09", "2024-1-8", " 2024-01-08", "2024-01-08 ", "2024-01-08x", "monday"}) {
    auto r = week(text);
    EXPECT_EQ(r.error_code(), "invalid") << text;
    EXPECT_EQ(r.message(), "Choose a Monday in YYYY-MM-DD format.") << text;
  }
  // One row after six refused calls: the pending span was written although the date was turned
  // down, and it was not written again.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM activity_span"), 1);
  EXPECT_TRUE(week("2024-01-08").ok);
  EXPECT_TRUE(app.call("stats_week").refused());
}

TEST_F(Week, AnEmptyWeek) {
  auto w = ok_week("2024-03-11");
  std::string days;
  // An empty week still lists its seven days. They run from 11 to 17, so the day number needs no
  // padding.
  for (int d = 11; d <= 17; ++d) {
    if (!days.empty()) days += ",";
    days += R"({"date":"2024-03-)" + std::to_string(d) + R"(","total_ms":0,"tasks":[],"projects":[]})";
  }
  // Compared as text, so the order of the keys is held as well as the values.
  EXPECT_EQ(dump_json(w), R"({"start_date":"2024-03-11","days":[)" + days + R"(],"tasks":[],"projects":[],"sessions":[]})");
}

TEST_F(Week, ASegmentOverMidnightCountsOnBothDays) {
  ScopedTz cet("CET-1CEST,M3.5.0,M10.5.0/3");
  auto t = task("Write");
  // 23:30 to 00:30 local (UTC+1), Tuesday into Wednesday.
  worked("S", t, utc(2024, 3, 12, 22, 30), utc(2024, 3, 12, 23, 30));
  put_span(app, "A", "S", utc(2024, 3, 12, 22, 30), utc(2024, 3, 12, 23, 30), "ed", "Editor");
  auto w = ok_week("2024-03-11");
  // Days count from Monday as 0, so 1 and 2 are Tuesday and Wednesday. Both the segment and the
  // span are cut at local midnight, 23:00 UTC; cut at UTC midnight, the whole hour would fall on
  // Tuesday.
  for (int d : {1, 2}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(w["days"][d]["total_ms"], 30 * 60000);
    ASSERT_EQ(w["days"][d]["tasks"].size(), 1u);
    EXPECT_EQ(w["days"][d]["tasks"][0]["active_ms"], 30 * 60000);
    EXPECT_EQ(w["days"][d]["tasks"][0]["activity"]["tracked_ms"], 30 * 60000);
    EXPECT_EQ(dump_json(w["days"][d]["projects"]), R"([{"project_id":null,"active_ms":1800000}])");
  }
  // The two halves add up to the hour again: nothing is lost or counted twice at the cut.
  EXPECT_EQ(w["tasks"][0]["week_ms"], kHour);
}

TEST_F(Week, TheDayOfTheChangeToDaylightTimeHas23Hours) {
  ScopedTz cet("CET-1CEST,M3.5.0,M10.5.0/3");
  // The fixture's clock stands at 13 March, before this session; it is moved to the session's end
  // so that no part of it lies in the future.
  app.clock().set(utc(2024, 4, 2));
  auto t = task("Write");
  worked("S", t, utc(2024, 3, 29), utc(2024, 4, 2));
  auto w = ok_week("2024-03-25");
  EXPECT_EQ(w["days"][5]["total_ms"], 24 * kHour);
  EXPECT_EQ(w["days"][6]["date"], "2024-03-31");
  // Sunday and Friday both come to 23 hours for different reasons: Sunday is short itself, while
  // on Friday the session starts an hour into the day.
  EXPECT_EQ(w["days"][6]["total_ms"], 23 * kHour);
  EXPECT_EQ(w["days"][4]["total_ms"], 23 * kHour);  // from 00:00 UTC, 01:00 local, on Friday
}

TEST_F(Week, ARunningSessionCountsUpToNow) {
  auto t = task("Write");
  // Started last week and still running.
  put_session(app, "S", t, utc(2024, 3, 10, 20), std::nullopt);
  put_segment(app, "G", "S", utc(2024, 3, 10, 20), std::nullopt);
  // Puts the application "ed" on the task, so span A counts towards the share and span B, in
  // "web", does not.
  save_task_workspace(app, t, Json::array({app_entry("/usr/bin/ed")}));
  put_span(app, "A", "S", utc(2024, 3, 10, 20), utc(2024, 3, 10, 22), "ed");  // last week, on the task
  put_span(app, "B", "S", utc(2024, 3, 11, 1), utc(2024, 3, 11, 2), "web");
  auto w = ok_week("2024-03-11");
  EXPECT_EQ(w["days"][0]["total_ms"], 24 * kHour);
  EXPECT_EQ(w["days"][1]["total_ms"], 24 * kHour);
  EXPECT_EQ(w["days"][2]["total_ms"], 12 * kHour);  // now is Wednesday noon
  for (int d = 3; d < 7; ++d) EXPECT_EQ(w["days"][d]["total_ms"], 0) << d;
  EXPECT_EQ(w["days"][0]["tasks"][0]["activity"]["on_task_pct"], 0.0);  // this week's spans only
  // 24 + 24 + 12 hours fall in this week; the four from 20:00 on Sunday to midnight belong to the
  // week before and show only in actual_ms, 64 hours.
  EXPECT_EQ(w["tasks"][0]["week_ms"], 60 * kHour);
  EXPECT_EQ(w["tasks"][0]["actual_ms"], 64 * kHour);
  // The session's share covers all of its spans, last week's too.
  ASSERT_EQ(w["sessions"].size(), 1u);
  // Two of three tracked hours are in "ed". The text pins the last digit too: 2.0 / 3 * 100 ends
  // in 66, while 200.0 / 3 would end in 67.
  EXPECT_EQ(dump_json(w["sessions"][0]["on_task_pct"]), "66.66666666666666");
  EXPECT_EQ(w["sessions"][0]["session"]["active_ms"], 64 * kHour);

  // An open session reaches only to now, Wednesday noon, so it does not overlap the week that
  // starts on the 18th.
  auto future = ok_week("2024-03-18");
  EXPECT_TRUE(future["tasks"].empty());
  EXPECT_TRUE(future["sessions"].empty());
}

// Each week holds exactly the sessions that overlap it, however long ago the week is and
// however long the sessions: one of days that reaches into a week from the one before,
// short ones around it, an open one, and the longest one deleted.
TEST_F(Week, EveryWeekHoldsTheSessionsThatOverlapIt) {
  auto t = task("Write");
  worked("LONG", t, utc(2024, 1, 3, 9), utc(2024, 1, 9, 10));  // Wednesday to Tuesday
  worked("EDGE", t, utc(2024, 1, 14, 23), utc(2024, 1, 15, 0));  // ends where a week starts
  // Twenty sessions of one hour, three days apart, from 1 January to 27 February. The LL matters:
  // from d = 27 on, the product no longer fits a 32-bit int.
  for (int d = 0; d < 60; d += 3) worked("S" + std::to_string(d), t, utc(2024, 1, 1, 10) + d * 86400000LL,
                                          utc(2024, 1, 1, 11) + d * 86400000LL);
  put_session(app, "OPEN", t, utc(2024, 3, 12, 8), std::nullopt);
  put_segment(app, "OPEN-g", "OPEN", utc(2024, 3, 12, 8), std::nullopt);
  // The expected ids, asked of the session table by a plain overlap test. Both comparisons are
  // strict, so EDGE, ending exactly when the week of 15 January starts, is not in that week. An
  // open session is taken to end now.
  auto overlapping = [&](const std::string& monday) {
    // Seven times 24 hours is a whole week only because the fixture runs in UTC.
    const int64_t start = days_from_epoch(*parse_ymd(monday)) * 86400000LL, end = start + 7 * 86400000LL;
    auto conn = app.db().lock();
    std::set<std::string> ids;
    EXPECT_TRUE(conn->each("SELECT id FROM session WHERE started_at < ?2 AND COALESCE(ended_at, ?3) > ?1",
                           {start, end, app.clock().now_ms()}, [&](const Row& r) {
                             ids.insert(r.text(0));
                             return true;
                           })
                    .ok());
    return ids;
  };
  for (bool longest_deleted : {false, true}) {
    // Runs in the second round only. LONG stays deleted for the weeks that follow, and its
    // segments go with it.
    if (longest_deleted) run_sql(app, "DELETE FROM session WHERE id = 'LONG'");
    for (const char* monday : {"2024-01-01", "2024-01-08", "2024-01-15", "2024-02-26", "2024-03-11", "2024-03-18"}) {
      SCOPED_TRACE(std::string(monday) + (longest_deleted ? ", the longest deleted" : ""));
      auto w = ok_week(monday);
      std::set<std::string> listed;
      for (const auto& s : w["sessions"]) listed.insert(s["session"]["id"].get<std::string>());
      EXPECT_EQ(listed, overlapping(monday));
      // All sessions belong to one task, so the task list has one entry or none.
      EXPECT_EQ(w["tasks"].size(), listed.empty() ? 0u : 1u);
      if (std::string(monday) == "2024-01-08") {
        // The long session's Monday and Tuesday morning.
        EXPECT_EQ(w["days"][0]["total_ms"], longest_deleted ? 0 : 24 * kHour);
        // The sessions three days apart fall on 7 and 10 January, so LONG alone fills these two
        // days and both drop to 0 without it.
        EXPECT_EQ(w["days"][1]["total_ms"], longest_deleted ? 0 : 10 * kHour);
      }
    }
  }
}

TEST_F(Week, EveryItemOfTheWeekIsNamedHoweverManyThereAre) {
  // More items than one read of names takes: each line of the day names its item as the
  // session's own summary (session_detail, which reads them one by one) does.
  auto t = task("Write");
  worked("S", t, utc(2024, 3, 12, 9), utc(2024, 3, 12, 11));
  for (int i = 0; i < 70; ++i) {
    std::string id = "I" + std::to_string(i);
    put_item(app, id, "open", std::nullopt, "url", "https://x.example/", 1, "Item " + std::to_string(i));
    // Span i lasts 59000 + i ms, so no two items tie and the order by duration is fixed. The end
    // is at most 69 ms into the next minute and the next span starts 1000 ms into it, so they
    // don't overlap.
    put_span(app, "A" + std::to_string(i), "S", utc(2024, 3, 12, 9) + i * 60000 + 1000,
             utc(2024, 3, 12, 9) + (i + 1) * 60000 + i, "ed", "Editor", false, id);
  }
  put_span(app, "B", "S", utc(2024, 3, 12, 10, 30), utc(2024, 3, 12, 10, 31), "ed", "Editor");
  auto w = ok_week("2024-03-11");
  auto detail = app.call("session_detail", {{"sessionId", "S"}});
  ASSERT_TRUE(detail.ok) << detail.value;
  const Json& day = w["days"][1]["tasks"][0]["activity"]["timeline"];
  // The session lies within one day, so that day's timeline has to equal the session's whole one.
  EXPECT_EQ(dump_json(day), dump_json(detail.value["timeline"]));
  ASSERT_EQ(day.size(), 71u);
  // The app line comes first: its full minute is longer than the longest item, 59069 ms. With the
  // 70 items that makes 71 lines.
  EXPECT_EQ(dump_json(day[0]), R"({"kind":"app","item_id":null,"app_id":"ed","label":"Editor","duration_ms":60000})");
  EXPECT_EQ(dump_json(day[1]), R"({"kind":"item","item_id":"I69","app_id":null,"label":"Item 69","duration_ms":59069})");
  EXPECT_EQ(dump_json(day[70]), R"({"kind":"item","item_id":"I0","app_id":null,"label":"Item 0","duration_ms":59000})");
  for (const auto& line : day) {
    if (line["kind"] == "item") {
      EXPECT_EQ(line["label"], "Item " + line["item_id"].get<std::string>().substr(1));
    }
  }
}

TEST_F(Week, TasksProjectsAndTheirOrder) {
  auto a1 = task("write", alpha);
  auto a2 = task("Write", Alpha);  // titles differing only in ASCII case: by id
  auto b1 = task("\u03a3igma", beta);
  auto loose = task("loose");
  auto gamma = make_project_id(app, "gamma");
  // A task with a session in the week but no segment: it has to be listed with 0 ms, and its
  // project with it.
  auto idle_all_week = task("paused", gamma);
  auto done_elsewhere = task("old", alpha);
  worked("S1", a1, utc(2024, 3, 11, 9), utc(2024, 3, 11, 10));
  worked("S2", a2, utc(2024, 3, 12, 9), utc(2024, 3, 12, 11));
  worked("S3", b1, utc(2024, 3, 12, 12), utc(2024, 3, 12, 12, 30));
  worked("S4", loose, utc(2024, 3, 11, 8), utc(2024, 3, 11, 8, 15));
  // A session in the week without segment time in it: listed, but on no day.
  put_session(app, "S5", idle_all_week, utc(2024, 3, 11, 7), utc(2024, 3, 11, 18));
  // Time of a task of alpha outside the week, and of a task that is done now.
  worked("S6", done_elsewhere, utc(2024, 2, 1, 9), utc(2024, 2, 1, 10));
  ASSERT_TRUE(app.call("task_complete", {{"id", done_elsewhere}}).ok);

  auto w = ok_week("2024-03-11");
  std::vector<std::string> tasks;
  for (const auto& t : w["tasks"]) tasks.push_back(t["id"]);
  // The ids are made at run time, so min and max work out which of the two equal titles comes
  // first.
  std::vector<std::string> want_tasks = {loose, idle_all_week, std::min(a1, a2), std::max(a1, a2), b1};
  EXPECT_EQ(tasks, want_tasks);  // NOCASE on ASCII only: the capital sigma sorts by its bytes
  EXPECT_EQ(w["tasks"][1]["week_ms"], 0);

  std::vector<std::string> projects;
  for (const auto& p : w["projects"]) projects.push_back(p["id"].is_null() ? "none" : std::string(p["id"]));
  // alpha and Alpha are equal without case: by id. The Greek beta lowers past the Latin letters.
  // Its project is listed for the task without time in the week.
  EXPECT_EQ(projects,
            (std::vector<std::string>{std::min(alpha, Alpha), std::max(alpha, Alpha), gamma, beta, "none"}));
  // These checks run only for projects that are present; the list compared above is what shows
  // that they all are.
  for (const auto& p : w["projects"]) {
    if (p["id"] == alpha) {
      EXPECT_EQ(p["week_ms"], kHour);
      // One hour on Monday from "write" and one in February from "old".
      EXPECT_EQ(p["actual_ms"], 2 * kHour);  // the done task's February hour too
    }
    if (p["id"].is_null()) {
      EXPECT_EQ(dump_json(p), R"({"id":null,"name":"No project","color":"no-project","week_ms":900000,"actual_ms":900000})");
    }
    if (p["id"] == beta) {
      EXPECT_EQ(p["week_ms"], 30 * 60000);
    }
    if (p["id"] == gamma) {
      EXPECT_EQ(p["week_ms"], 0);
    }
  }
  // A day's projects: the tasks without one first, then the ids by bytes.
  std::vector<std::string> monday;
  for (const auto& p : w["days"][0]["projects"]) monday.push_back(p["project_id"].is_null() ? "none" : std::string(p["project_id"]));
  // The tasks without a project come first here, while in the week's own project list they come
  // last.
  EXPECT_EQ(monday, (std::vector<std::string>{"none", alpha}));
  EXPECT_EQ(w["days"][0]["total_ms"], kHour + 15 * 60000);
  // S1 to S5; S6 lies in February. S3 heads the list because it started last, on Tuesday at 12:00.
  EXPECT_EQ(w["sessions"].size(), 5u);
  EXPECT_EQ(w["sessions"][0]["session"]["id"], "S3");  // newest first
}

}  // namespace
}  // namespace velkin::testing

namespace velkin::testing {
namespace {

// stats_week_json_text has to give, byte for byte, what dumping the value from stats_week_json
// gives. The data is picked for where two writers could part: a quote, a newline, a two-byte
// character, a byte that is not valid UTF-8, absent values, zero, an endless fraction and the
// whole number 50.0.
TEST(WeekText, WrittenAsItsValueIs) {
  StatsWeek w;
  w.start_date = "2026-01-05";
  ActivitySummary activity;
  activity.timeline = {TimelineEntry{TimelineKind::App, std::nullopt, std::string("app\"1"), "Editor \xC3\xA9", 1500},
                       TimelineEntry{TimelineKind::Item, std::string("I1"), std::nullopt, "bad \xFF", 0},
                       TimelineEntry{TimelineKind::Idle, std::nullopt, std::nullopt, "Idle", 7}};
  activity.tracked_ms = 2000;
  activity.idle_ms = 10;
  activity.on_task_pct = 100.0 / 3;
  StatsDay day{"2026-01-05", 60000, {DayTaskStats{"T1", 60000, activity}, DayTaskStats{"T2", 1, ActivitySummary{}}},
               {DayProjectStats{std::string("P1"), 60000}, DayProjectStats{std::nullopt, 1}}};
  w.days = {day, StatsDay{"2026-01-06", 0, {}, {}}};
  w.tasks = {WeekTaskStats{TaskStats{"T1", "Write\n", std::string("P1"), 30, 90000}, 60000},
             WeekTaskStats{TaskStats{"T2", "", std::nullopt, std::nullopt, 0}, 1}};
  w.projects = {WeekProjectStats{std::string("P1"), "Alpha", "blue", 60000, 90000},
                WeekProjectStats{std::nullopt, "No project", "no-project", 1, 0}};
  SessionRow row{"S1", "T1", "Write\n", "pomodoro", 25, 1000, 61000, "done", std::nullopt, 60000};
  w.sessions = {WeekSession{row, 50.0}, WeekSession{row, std::nullopt}};
  EXPECT_EQ(stats_week_json_text(w), dump_json(stats_week_json(w)));
  // With every list empty, so that brackets without any element are compared too.
  EXPECT_EQ(stats_week_json_text(StatsWeek{"2026-01-05", {}, {}, {}, {}}),
            dump_json(stats_week_json(StatsWeek{"2026-01-05", {}, {}, {}, {}})));
}

}  // namespace
}  // namespace velkin::testing

namespace velkin::testing {
namespace {

// The projects' time of all time that the connection keeps, beside a count from the rows as
// TASK_STATS_SELECT makes it, after every kind of write to the tables it follows.
struct ProjectTime : Week {
  using Totals = std::map<std::optional<std::string>, int64_t>;
  std::string a = task("a", alpha);
  std::string b = task("b", beta);
  std::string c = task("c");

  // At the clock's 12:00 on 13 March alpha has 3.5 hours: one from S1-g, half an hour from S1-h,
  // which stops at its session's 10:00, and two from the open session. beta has 2 hours, and tasks
  // without a project 45 minutes.
  ProjectTime() {
    worked("S1", a, utc(2024, 3, 1, 9), utc(2024, 3, 1, 10));
    put_segment(app, "S1-h", "S1", utc(2024, 3, 1, 9, 30), std::nullopt);  // ends with its session
    worked("S2", b, utc(2024, 3, 2, 9), utc(2024, 3, 2, 11));
    worked("S3", c, utc(2024, 3, 4, 9), utc(2024, 3, 4, 9, 45));
    put_session(app, "OPEN", a, utc(2024, 3, 13, 10), std::nullopt);
    put_segment(app, "OPEN-g", "OPEN", utc(2024, 3, 13, 10), std::nullopt);
  }
  // A project at 0 may be an entry on one side and missing on the other; both mean the same, so
  // zeros are dropped before comparing.
  static Totals without_zeros(Totals t) {
    std::erase_if(t, [](const auto& e) { return e.second == 0; });
    return t;
  }
  Totals recount() {
    auto conn = app.db().lock();
    auto rows = collect_task_stats(*conn, TASK_STATS_SELECT, {app.clock().now_ms()});
    EXPECT_TRUE(rows.ok());
    Totals out;
    // Tasks without a project add up under the empty key.
    for (const auto& t : *rows) out[t.project_id] += t.actual_ms;
    return without_zeros(out);
  }
  // The kept sums, made first when they are not there or not current.
  Totals kept() {
    auto conn = app.db().lock();
    EXPECT_TRUE(keep_project_time(*conn).ok());
    // Two layers: the result says whether the read worked, the optional inside whether sums are
    // there and current.
    auto k = kept_project_time(*conn, app.clock().now_ms());
    EXPECT_TRUE(k.ok() && k->has_value());
    return k.ok() && k->has_value() ? without_zeros(**k) : Totals{};
  }
};

// The steps run in order on one database, each starting from what the one before left, so moving
// or removing one changes what later ones test.
TEST_F(ProjectTime, TheKeptSumsFollowEveryWrite) {
  struct Step {
    const char* what;
    std::function<void()> write;
  };
  // The text is captured by copy, because the parameter is gone by the time the step runs.
  auto sql = [&](const std::string& s) { return [this, s] { run_sql(app, s); }; };
  const std::vector<Step> steps = {
      {"nothing yet", [] {}},
      {"a segment added to an ended session", sql("INSERT INTO session_segment VALUES ('S2-x','S2'," +
                                                  std::to_string(utc(2024, 3, 2, 11)) + ",NULL,0,0)")},
      {"a segment's end moved", sql("UPDATE session_segment SET ended_at = ended_at - 600000 WHERE id = 'S1-g'")},
      {"a segment moved to another session", sql("UPDATE session_segment SET session_id = 'S3' WHERE id = 'S2-x'")},
      {"a segment deleted", sql("DELETE FROM session_segment WHERE id = 'S1-h'")},
      {"the open session ends", sql("UPDATE session SET ended_at = " + std::to_string(utc(2024, 3, 13, 11)) +
                                    ", outcome = 'done' WHERE id = 'OPEN'")},
      {"a session that ends later than now", sql("UPDATE session SET ended_at = " + std::to_string(utc(2024, 3, 13, 14)) +
                                                 " WHERE id = 'OPEN'")},
      {"now passes its end", [&] { app.clock().set(utc(2024, 3, 13, 15)); }},
      {"a session given to another task", sql("UPDATE session SET task_id = '" + c + "' WHERE id = 'S1'")},
      {"a task moved to another project",
       [&] { ASSERT_TRUE(app.call("task_update", {{"id", c}, {"patch", {{"project_id", beta}}}}).ok); }},
      {"a task taken out of its project",
       [&] { ASSERT_TRUE(app.call("task_update", {{"id", b}, {"patch", {{"project_id", nullptr}}}}).ok); }},
      {"a session deleted with its segments", sql("DELETE FROM session WHERE id = 'S3'")},
      {"a project that is not there, not deleted",
       [&] { ASSERT_FALSE(app.call("project_delete", {{"id", "P-none"}}).ok); }},
      {"a project deleted", [&] { ASSERT_TRUE(app.call("project_delete", {{"id", beta}}).ok); }},
      {"a task deleted with its sessions", [&] { ASSERT_TRUE(app.call("task_delete", {{"id", a}}).ok); }},
      {"rows written in any order, keys off",
       [&] {
         // The rows go in backwards, segment, session, then task, which the foreign keys would
         // refuse. The hour counts for a project only once the last row is there.
         run_sql(app, "PRAGMA foreign_keys = OFF");
         run_sql(app, "INSERT INTO session_segment VALUES ('L-g','L'," + std::to_string(utc(2024, 3, 5, 9)) + "," +
                          std::to_string(utc(2024, 3, 5, 10)) + ",0,0)");
         put_session(app, "L", "T-late", utc(2024, 3, 5, 9), utc(2024, 3, 5, 10));
         run_sql(app, "INSERT INTO task (id, title, status, sort_order, created_at, updated_at, project_id)"
                      " VALUES ('T-late', 'late', 'todo', 1, 0, 0, '" + Alpha + "')");
         run_sql(app, "PRAGMA foreign_keys = ON");
       }},
      {"a task's id changed, keys off",
       [&] {
         run_sql(app, "PRAGMA foreign_keys = OFF");
         // With the keys off nothing carries the new id to the session, which goes on naming
         // T-late, so its hour no longer belongs to any task.
         run_sql(app, "UPDATE task SET id = 'T-later' WHERE id = 'T-late'");
         run_sql(app, "PRAGMA foreign_keys = ON");
       }},
      {"a write rolled back",
       [&] {
         auto conn = app.db().lock();
         // Never committed: the transaction ends with this function and undoes the delete. It is
         // declared after conn, so it is destroyed first, while the connection is still held.
         auto tx = Transaction::begin(*conn);
         ASSERT_TRUE(tx.ok());
         ASSERT_TRUE(conn->execute("DELETE FROM session_segment").ok());
       }},
      {"every segment deleted at once", sql("DELETE FROM session_segment")},
      {"everything deleted", [&] { ASSERT_TRUE(app.call("data_delete_all").ok); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.write();
    {
      auto conn = app.db().lock();
      // Read before kept() is called, which would make missing sums again and so hide that a write
      // had dropped them. The block also gives the connection back before kept() and recount()
      // take it.
      auto k = kept_project_time(*conn, app.clock().now_ms());
      ASSERT_TRUE(k.ok());
      // Kept through the write, not made again; the deletion of everything drops them first.
      const std::string what = step.what;
      if (what != "nothing yet" && what != "everything deleted") {
        EXPECT_TRUE(k->has_value());
      }
    }
    EXPECT_EQ(kept(), recount());
  }
}

TEST_F(ProjectTime, AWriteOfAnotherConnectionMakesThemAgain) {
  EXPECT_EQ(kept(), recount());
  {
    // A second connection to the same file. Its delete does not pass through the app's own
    // connection, so the sums kept there are out of date and must not be handed out.
    auto other = Connection::open(app.db_path().string());
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other->exec("DELETE FROM session WHERE id = 'S2'").ok());
  }
  {
    auto conn = app.db().lock();
    auto k = kept_project_time(*conn, app.clock().now_ms());
    ASSERT_TRUE(k.ok());
    EXPECT_FALSE(k->has_value());  // the caller counts
  }
  auto w = ok_week("2024-03-11");
  EXPECT_EQ(kept(), recount());
  for (const auto& p : w["projects"]) {
    auto id = p["id"].is_null() ? std::optional<std::string>() : std::optional<std::string>(p["id"]);
    // beta's only session was S2, so the recount has no entry for it; the map's [] then gives 0,
    // the figure expected.
    EXPECT_EQ(p["actual_ms"], recount()[id]);
  }
}

}  // namespace
}  // namespace velkin::testing
