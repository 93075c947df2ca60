/*
 * Tests the quarter-hour grid check directly and the time block commands through a TestApp.
 * Creating a block on a day other than the task's moves the task there and drops its old blocks,
 * so those tests follow the task row, the block rows and the undo record together. Update and
 * delete are checked for the time they stamp on the task, and the day listing for its order and
 * joined fields. Failure tests compare board snapshots taken before and after the calls.
 */
#include <gtest/gtest.h>

#include <limits>

#include "board/board_helpers.h"
#include "board/time_blocks.h"

namespace velkin::testing {
namespace {

// The extremes guard the range check against overflow: an end minus start taken before the bounds
// are tested would overflow for 0 and kMin.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The date and minutes are Json rather than typed values, so a test can also send null, text or
// fractions through the same path.
CallResult create_block(TestApp& app, const std::string& task, Json date, Json start, Json end) {
  return app.call("time_block_create",
                  {{"taskId", task}, {"date", std::move(date)}, {"startMinute", std::move(start)},
                   {"endMinute", std::move(end)}});
}

// A pair passes when 0 <= start < end <= 1440 and both are multiples of 15. So 10..25 fails
// although it is 15 long, and 1440 is allowed as an end but not as a start.
TEST(TimeBlockGrid, AcceptsOnlyWholeQuartersWithinTheDay) {
  struct Case {
    int64_t start, end;
    bool ok;
  } cases[] = {
      {0, 15, true},        {600, 690, true},     {0, 1440, true},      {1425, 1440, true},
      {1440, 1455, false},  {-15, 0, false},      {10, 25, false},      {0, 1455, false},
      {60, 60, false},      {60, 45, false},      {60, 70, false},      {1439, 1440, false},
      {0, kMax, false},     {0, kMin, false},     {kMax, kMax, false},  {kMin, kMin, false},
      {kMin, 15, false},    {kMax, 15, false},    {1425, kMin, false},  {-1440, 0, false},
  };
  for (const auto& c : cases) {
    auto r = check_block_grid(c.start, c.end);
    EXPECT_EQ(r.ok(), c.ok) << c.start << ".." << c.end;
    if (!r.ok()) {
      EXPECT_EQ(r.error().text(), kGridMessage);
    }
  }
}

// When the date equals the task's day there is no move: order and review mark stay, old blocks
// stay, and undo is null.
TEST(TimeBlockCreate, OnTheTasksOwnDayKeepsItsPlace) {
  TestApp app;
  auto task = make_task_id(app, "a", {{"scheduled_date", kMon}});
  // Order 7 is not a value that appending would give, so an unwanted recalculation would show. The
  // second task on the day would make it visible too.
  run_sql(app, "UPDATE task SET review_left_date = ?2, day_order = 7 WHERE id = ?1", {task, kMon});
  make_task_id(app, "later", {{"scheduled_date", kMon}});
  app.clock().set(1709650000000);
  auto first = create_block(app, task, kMon, 540, 600);
  ASSERT_TRUE(first.ok) << dump_json(first.value);
  EXPECT_EQ(first.event_names(), kChanged);
  // Overlapping blocks of the same task are both kept.
  auto second = create_block(app, task, kMon, 570, 630);
  ASSERT_TRUE(second.ok);
  const Json& b = second.value["block"];
  EXPECT_EQ(b["task_id"], task);
  EXPECT_EQ(b["date"], kMon);
  EXPECT_EQ(b["start_minute"], 570);
  EXPECT_EQ(b["end_minute"], 630);
  // The block and its task are stamped with the same clock value.
  EXPECT_EQ(b["created_at"], 1709650000000);
  EXPECT_EQ(b["updated_at"], 1709650000000);
  EXPECT_EQ(b["id"].get<std::string>().size(), 26u);
  EXPECT_EQ(second.value["undo"], nullptr);
  EXPECT_EQ(second.value["task"]["day_order"], 7.0);
  EXPECT_EQ(second.value["task"]["review_left_date"], kMon);
  EXPECT_EQ(second.value["task"]["updated_at"], 1709650000000);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 2);
  // Just the planned task is stamped; its neighbour on the same day keeps its old time.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE updated_at = 1709650000000"), 1);
}

TEST(TimeBlockCreate, ATaskOfAnotherDayMovesAndItsBlocksGoIntoTheUndo) {
  TestApp app;
  auto task = make_task_id(app, "a", {{"scheduled_date", kMon}});
  // Order and mark get values unlike the defaults, so the undo record below must have read them
  // from the row before the move cleared or replaced them.
  run_sql(app, "UPDATE task SET review_left_date = '2024-03-01', day_order = 512 WHERE id = ?1", {task});
  auto tue = make_task_id(app, "tue", {{"scheduled_date", kTue}});
  // The highest order on Tuesday belongs to a done task, so the expected place is 3000 + 1024 =
  // 4024.
  run_sql(app, "UPDATE task SET day_order = 3000, status = 'done', completed_at = 1 WHERE id = ?1", {tue});
  // Both blocks start at 600 and b2 is inserted first. The undo still lists b1 first, so insertion
  // order does not decide.
  add_block_at(app, "b2", task, kMon, 600, 660, 1, 2);
  add_block_at(app, "b1", task, kMon, 600, 630, 1, 2);

  auto r = create_block(app, task, kTue, 60, 120);
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value["task"]["scheduled_date"], kTue);
  EXPECT_EQ(r.value["task"]["day_order"], 4024.0);  // after every task of the day, done ones too
  EXPECT_EQ(r.value["task"]["review_left_date"], nullptr);
  // The previous fields say where to put the task back; the expected fields describe the state the
  // move produced, which a restore compares before it acts.
  const Json& u = r.value["undo"];
  EXPECT_EQ(u["previous_date"], kMon);
  EXPECT_EQ(u["previous_order"], 512.0);
  EXPECT_EQ(u["previous_review_date"], "2024-03-01");
  EXPECT_EQ(u["expected_date"], kTue);
  EXPECT_EQ(u["expected_order"], 4024.0);
  // The new block is part of the expected state, because undoing the move has to remove it again.
  EXPECT_EQ(u["expected_blocks"], Json::array({r.value["block"]}));
  EXPECT_EQ(ids_of(u["blocks"]), (std::vector<std::string>{"b1", "b2"}));
  // Both Monday blocks are gone from the table and now exist just in the undo record.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 1);

  // Without blocks to lose there is nothing to undo, whether it had a day or not.
  auto loose = make_task_id(app, "loose");
  auto moved = create_block(app, loose, kWed, 0, 15);
  ASSERT_TRUE(moved.ok);
  EXPECT_EQ(moved.value["undo"], nullptr);
  EXPECT_EQ(moved.value["task"]["scheduled_date"], kWed);
  // Wednesday was empty, so the first order there is 1024.
  EXPECT_EQ(moved.value["task"]["day_order"], 1024.0);
  auto again = create_block(app, loose, kTue, 0, 15);
  ASSERT_TRUE(again.ok);
  // This time the move drops the Wednesday block made just above, so there is something to undo.
  EXPECT_FALSE(again.value["undo"].is_null());
}

TEST(TimeBlockCreate, AFailedInsertLeavesTheTaskAndItsOldBlocks) {
  TestApp app;
  auto task = make_task_id(app, "a", {{"scheduled_date", kMon}});
  add_block(app, "b1", task, kMon, 540, 600);
  // Set up after b1 is in place, so it stops the new block and nothing earlier. The move and the
  // removal of b1 must then be rolled back along with the failed insert.
  run_sql(app, "CREATE TRIGGER no_new_blocks BEFORE INSERT ON time_block BEGIN SELECT RAISE(ABORT, 'full'); END");
  const std::string before = board_snapshot(app);
  auto r = create_block(app, task, kTue, 60, 120);
  // rfind with position 0 can match just at the start, so this is a prefix test; the rest of the
  // text comes from the database.
  EXPECT_EQ(r.message().rfind("constraint violated: ", 0), 0u) << r.message();
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(board_snapshot(app), before);
}

// The checks run in the order date format, grid, lookup, open status. The first case breaks the
// first three at once and must report the date; the second has a valid date and must report the
// grid before the unknown task.
TEST(TimeBlockCommands, RefusalsComeInOrderAndChangeNothing) {
  TestApp app;
  auto task = make_task_id(app, "a", {{"scheduled_date", kMon}});
  auto done = make_task_id(app, "done", {{"scheduled_date", kMon}});
  ASSERT_TRUE(app.call("task_complete", {{"id", done}}).ok);
  add_block(app, "b1", task, kMon, 540, 600);
  // Taken after the setup, and compared once at the end to cover both loops.
  const std::string before = board_snapshot(app);
  struct Case {
    const char* name;
    Json args;
    const char* code;
    const char* message;
  } cases[] = {
      {"time_block_create", {{"taskId", "nope"}, {"date", "2024-3-4"}, {"startMinute", 10}, {"endMinute", 5}},
       "invalid", "day must be YYYY-MM-DD"},
      {"time_block_create", {{"taskId", "nope"}, {"date", kMon}, {"startMinute", kMax}, {"endMinute", kMin}},
       "invalid", kGridMessage},
      {"time_block_create", {{"taskId", "nope"}, {"date", kMon}, {"startMinute", 0}, {"endMinute", 15}},
       "not_found", "task not found"},
      {"time_block_create", {{"taskId", done}, {"date", kMon}, {"startMinute", 0}, {"endMinute", 15}},
       "invalid", "only open tasks can be planned"},
      {"time_block_create", {{"taskId", done}, {"date", kTue}, {"startMinute", 0}, {"endMinute", 15}},
       "invalid", "only open tasks can be planned"},
      {"time_block_update", {{"id", "nope"}, {"startMinute", kMin}, {"endMinute", kMax}}, "invalid", kGridMessage},
      {"time_block_update", {{"id", "nope"}, {"startMinute", 0}, {"endMinute", 15}}, "not_found",
       "time block not found"},
      {"time_block_delete", {{"id", "nope"}}, "not_found", "time block not found"},
      {"time_blocks_day", {{"date", "2024-03-4"}}, "invalid", "day must be YYYY-MM-DD"},
  };
  for (const auto& c : cases) {
    auto r = app.call(c.name, c.args);
    EXPECT_EQ(r.error_code(), c.code) << c.name << " " << dump_json(c.args);
    EXPECT_EQ(r.message(), c.message) << c.name << " " << dump_json(c.args);
    EXPECT_TRUE(r.events.empty());
  }
  // Not integers: refused by the argument decoding before any lookup.
  for (Json bad : {Json(540.0), Json("540"), Json(nullptr), Json(std::numeric_limits<uint64_t>::max())}) {
    // 540.0 is refused although it is a whole number: its JSON type is float. The largest uint64
    // is an integer but does not fit int64.
    auto r = create_block(app, task, kMon, bad, 600);
    EXPECT_TRUE(r.refused()) << dump_json(bad);
    EXPECT_EQ(r.value.get<std::string>().rfind("invalid args `startMinute` for command `time_block_create`: ", 0), 0u);
  }
  EXPECT_EQ(board_snapshot(app), before);
}

TEST(TimeBlockCommands, UpdateAndDeleteTouchTheTaskButNotItsDay) {
  TestApp app;
  auto task = make_task_id(app, "a", {{"scheduled_date", kMon}});
  ASSERT_TRUE(app.call("task_complete", {{"id", task}}).ok);  // the blocks of a done task still move
  // The odd times 11 and 12 let the exact comparison show that created_at survives an update and
  // updated_at is replaced.
  add_block_at(app, "b1", task, kMon, 540, 600, 11, 12);
  app.clock().set(1709650000000);
  // 0..1440 is the longest block the grid allows.
  auto r = app.call("time_block_update", {{"id", "b1"}, {"startMinute", 0}, {"endMinute", 1440}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.event_names(), kChanged);
  // Comparing the dumped text fixes the order of the keys as well as their values.
  EXPECT_EQ(dump_json(r.value), R"({"id":"b1","task_id":")" + task +
                                    R"(","date":"2024-03-04","start_minute":0,"end_minute":1440,"created_at":11,)"
                                    R"("updated_at":1709650000000})");
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE updated_at = 1709650000000"), 1);

  // A second clock value keeps the stamp left by the delete apart from the one left by the update.
  app.clock().set(1709660000000);
  auto d = app.call("time_block_delete", {{"id", "b1"}});
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.value, nullptr);
  EXPECT_EQ(d.event_names(), kChanged);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 0);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE updated_at = 1709660000000 AND scheduled_date = '2024-03-04'"),
            1);
}

// The blocks are added out of order. Expected are b3 at 480, then b5 and b9, both at 540, then b1
// at 900. The done task's block is listed too, and Tuesday's b0 is not.
TEST(TimeBlocksDay, ListsEveryBlockOfTheDayWithItsTaskAndColour) {
  TestApp app;
  auto project = make_project_id(app, "P");
  auto with_project = make_task_id(app, "p", {{"scheduled_date", kMon}, {"project_id", project}});
  auto plain = make_task_id(app, "plain", {{"scheduled_date", kMon}});
  auto done = make_task_id(app, "done", {{"scheduled_date", kMon}});
  ASSERT_TRUE(app.call("task_complete", {{"id", done}}).ok);
  add_block(app, "b9", plain, kMon, 540, 600);
  add_block(app, "b3", plain, kMon, 480, 540);
  add_block(app, "b5", with_project, kMon, 540, 570);
  add_block(app, "b1", done, kMon, 900, 960);
  add_block(app, "b0", plain, kTue, 0, 15);

  auto r = app.call("time_blocks_day", {{"date", kMon}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(ids_of(r.value), (std::vector<std::string>{"b3", "b5", "b9", "b1"}));
  const Json& first = r.value[0];
  std::vector<std::string> keys;
  // Read in iteration order, so the comparison below also fixes the sequence of the fields, with
  // the task and colour after the block's own.
  for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "task_id", "date", "start_minute", "end_minute", "created_at",
                                            "updated_at", "task", "project_color"}));
  EXPECT_EQ(first["task"]["id"], plain);
  // A task without a project gets this fixed word instead of a null colour.
  EXPECT_EQ(first["project_color"], "no-project");
  EXPECT_EQ(r.value[1]["project_color"], "blue");
  // Two blocks of one task each carry the full task record, with equal contents.
  EXPECT_EQ(r.value[2]["task"], first["task"]);

  // A day without blocks gives an empty array, not null.
  EXPECT_EQ(app.call("time_blocks_day", {{"date", kWed}}).value, Json::array());
}

}  // namespace
}  // namespace velkin::testing
