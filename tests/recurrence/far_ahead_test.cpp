// Windows far past the generation bookmark: each call makes only the days it shows, and
// still no occurrence is lost, made twice, or made again after the user deleted it.

#include <gtest/gtest.h>

#include "recurrence/recurrence_helpers.h"

namespace velkin::testing {
namespace {

class FarAhead : public StandupRuleTest {
 protected:
  std::vector<std::string> days_from(const std::string& first) {
    std::vector<std::string> out;
    for (const auto& d : days_of(occurrences_of(app, rule))) {
      if (d >= first) out.push_back(d);
    }
    return out;
  }
  int64_t tasks() { return count(app, "SELECT COUNT(*) FROM task"); }
};

TEST_F(FarAhead, AWeekBoardACenturyAheadMakesOnlyItsOwnWeek) {
  auto far = app.call("board_week", {{"startDate", "2124-03-06"}});  // a Monday
  ASSERT_TRUE(far.ok) << dump_json(far.value);
  EXPECT_EQ(far.value[0]["tasks"].size(), 1u);
  EXPECT_EQ(far.value[3]["tasks"].size(), 1u);
  EXPECT_EQ(days_of(occurrences_of(app, rule)), (std::vector<std::string>{"2024-03-05", "2124-03-06", "2124-03-09"}));
  // The bookmark stays before the days it passed over.
  EXPECT_EQ(text_column(app, "SELECT generated_through FROM recurrence WHERE id = ?1", {rule}), "2024-03-05");

  // Shown again, nothing is made twice.
  auto again = app.call("board_week", {{"startDate", "2124-03-06"}});
  ASSERT_TRUE(again.ok);
  EXPECT_TRUE(again.events.empty());
  EXPECT_EQ(tasks(), 3);

  // The weeks in between get theirs when they are shown, the nearer ones with their run-up.
  EXPECT_TRUE(view_window(app, "2024-03-11", "2024-03-17"));
  EXPECT_EQ(days_from("2024-03-06"), (std::vector<std::string>{"2024-03-07", "2024-03-11", "2024-03-14",
                                                               "2124-03-06", "2124-03-09"}));
  EXPECT_TRUE(view_window(app, "2074-03-05", "2074-03-11"));
  EXPECT_EQ(days_from("2074-01-01"), (std::vector<std::string>{"2074-03-05", "2074-03-08", "2124-03-06",
                                                               "2124-03-09"}));
}

TEST_F(FarAhead, AStoredListNestedTooDeepCountsAsNoneMadeAhead) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  run_sql(app, "INSERT OR REPLACE INTO setting (key, value, updated_at) VALUES ('recurrence.generated_ahead', ?1, 1)",
          {R"({"junk":)" + deep + R"(,"a":1,"b":2})"});
  auto far = app.call("board_week", {{"startDate", "2124-03-06"}});
  ASSERT_TRUE(far.ok) << dump_json(far.value);
  EXPECT_EQ(far.value[0]["tasks"].size(), 1u);
}

TEST_F(FarAhead, ADeletedDayAheadIsNeverMadeAgain) {
  EXPECT_TRUE(view_window(app, "2030-03-04", "2030-03-10"));
  auto made = occurrences_of(app, rule);
  ASSERT_EQ(days_from("2030-01-01"), (std::vector<std::string>{"2030-03-04", "2030-03-07"}));
  run_sql(app, "DELETE FROM task WHERE id = ?1", {made["2030-03-04"]});
  run_sql(app, "DELETE FROM task WHERE id = ?1", {made["2030-03-07"]});

  // Neither shown again, nor reached by the bookmark, nor as today.
  EXPECT_FALSE(view_window(app, "2030-03-04", "2030-03-10"));
  EXPECT_TRUE(view_window(app, "2030-02-25", "2030-03-03"));  // the week before, adjacent
  EXPECT_EQ(days_from("2030-01-01"), (std::vector<std::string>{"2030-02-25", "2030-02-28"}));
  set_today(app, "2030-03-07");
  ASSERT_TRUE(app.call("tasks_list").ok);
  EXPECT_EQ(occurrences_of(app, rule).count("2030-03-07"), 0u);
  EXPECT_FALSE(view_window(app, "2030-03-04", "2030-03-10"));
}

TEST_F(FarAhead, ASkippedDayGetsItsOccurrenceWhenItBecomesToday) {
  EXPECT_TRUE(view_window(app, "2030-03-04", "2030-03-10"));
  // Never shown: Thursday 2027-03-04 is made the day it is today, once.
  set_today(app, "2027-03-04");
  auto list = app.call("tasks_list");
  ASSERT_TRUE(list.ok);
  EXPECT_EQ(occurrences_of(app, rule).count("2027-03-04"), 1u);
  auto again = app.call("tasks_list");
  EXPECT_TRUE(again.events.empty());

  // Today reaches the week made ahead: its tasks are the ones made then, none twice.
  auto ahead = occurrences_of(app, rule);
  set_today(app, "2030-03-04");
  ASSERT_TRUE(app.call("tasks_list").ok);
  EXPECT_TRUE(view_window(app, "2030-03-04", "2030-03-17"));
  auto now = occurrences_of(app, rule);
  EXPECT_EQ(now["2030-03-07"], ahead["2030-03-07"]);
  EXPECT_EQ(days_from("2030-03-04"), (std::vector<std::string>{"2030-03-04", "2030-03-07", "2030-03-11",
                                                               "2030-03-14"}));
  EXPECT_EQ(text_column(app, "SELECT generated_through FROM recurrence WHERE id = ?1", {rule}), "2030-03-17");
}

TEST_F(FarAhead, ARuleChangeRenewsTheDaysMadeAheadAndKeepsDeletionsThere) {
  EXPECT_TRUE(view_window(app, "2030-03-04", "2030-03-10"));
  auto made = occurrences_of(app, rule);
  run_sql(app, "DELETE FROM task WHERE id = ?1", {made["2030-03-07"]});  // the user deleted Thursday

  // Mondays and Thursdays become Mondays and Wednesdays.
  auto r = app.call("recurrence_set",
                    {{"taskId", origin},
                     {"rule", {{"freq", "weekly"}, {"interval", 1}, {"weekdays", 1 | 4}, {"start_date", "2024-03-05"}}}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  auto after = occurrences_of(app, rule);
  EXPECT_EQ(days_from("2030-01-01"), (std::vector<std::string>{"2030-03-04", "2030-03-06"}));
  EXPECT_NE(after["2030-03-04"], made["2030-03-04"]);  // untouched: made anew
  EXPECT_FALSE(view_window(app, "2030-03-04", "2030-03-10"));
}

TEST(FarAheadArguments, AWeekThatIsNotAMondayIsRefusedBeforeAnyGeneration) {
  TestApp app;
  set_today(app, "2024-03-05");
  auto origin = make_task_id(app, "Stretch", {{"scheduled_date", "2024-03-05"}});
  set_rule(app, origin, daily());
  for (const char* start : {"2224-03-05", "2024-03-12", "9999-12-21"}) {
    auto r = app.call("board_week", {{"startDate", start}});
    EXPECT_EQ(r.message(), "week must start on Monday") << start;
    EXPECT_TRUE(r.events.empty()) << start;
  }
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task"), 1);
  EXPECT_EQ(text_column(app, "SELECT value FROM setting WHERE key = 'recurrence.generated_ahead'"), "<none>");
}

}  // namespace
}  // namespace velkin::testing
