/*
 * Checks that the undo record returned by a schedule or a block creation can be handed to
 * time_blocks_restore to put the board back. Each round trip moves a task, keeps the returned
 * record, may change the board or the record, and then restores. The record holds both the old
 * state and the state expected now, so restore can tell that something else happened in between.
 * Snapshots of the task and time_block tables show that a success rebuilds the rows and that a
 * refusal leaves them alone.
 */
#include <gtest/gtest.h>

#include <limits>

#include "board/board_helpers.h"

namespace velkin::testing {
namespace {

// Given when the task or its blocks no longer match the expected part of the record, including
// when the same undo is used twice.
constexpr const char* kUnavailable = "task or time blocks changed; Undo is no longer available";
// Given when the date argument and the record's previous_date disagree; null on one side alone
// counts as a disagreement.
constexpr const char* kBadRecord = "invalid Undo date or order";
constexpr const char* kForeign = "block does not belong to this task and day";

// The argument named blocks carries the whole undo record, not just its list of blocks. The date
// is the day to return to and must equal the record's previous_date.
CallResult restore(TestApp& app, const std::string& task, Json date, Json undo) {
  return app.call("time_blocks_restore", {{"taskId", task}, {"date", std::move(date)}, {"blocks", std::move(undo)}});
}

// A Monday task at order 2048 with a review mark and blocks at 480-540 and 600-660.
struct Planned {
  std::string task;
  std::string before;  // the board as it was before the move
};

// The three tasks get orders 1024, 2048 and 3072, so the planned one stands in the middle and a
// restore that merely appended it would be noticed. The snapshot is taken last and includes the
// review mark and both blocks.
Planned planned_monday_task(TestApp& app) {
  make_task_id(app, "first", {{"scheduled_date", kMon}});
  auto task = make_task_id(app, "planned", {{"scheduled_date", kMon}});
  make_task_id(app, "third", {{"scheduled_date", kMon}});
  run_sql(app, "UPDATE task SET review_left_date = '2024-03-01' WHERE id = ?1", {task});
  // The later block is inserted first and has the higher id. The four times all differ, so a
  // restore that stamped new ones would not match the snapshot.
  add_block_at(app, "01BLOCK0000000000000000002", task, kMon, 600, 660, 1709000000000, 1709000000500);
  add_block_at(app, "01BLOCK0000000000000000001", task, kMon, 480, 540, 1709000000100, 1709000000200);
  return {task, board_snapshot(app)};
}

TEST(TimeBlocksRestore, PutsADayMoveBackExactly) {
  TestApp app;
  auto p = planned_monday_task(app);
  auto moved = schedule(app, p.task, kTue);
  ASSERT_TRUE(moved.ok) << dump_json(moved.value);
  // The move deletes both Monday blocks, and this record is then the sole source for rebuilding
  // them.
  ASSERT_EQ(moved.value["undo"]["blocks"].size(), 2u);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 0);

  // A new clock value shows that the restore stamps the task with the current time instead of its
  // old updated_at.
  app.clock().set(1709660000000);
  auto r = restore(app, p.task, kMon, moved.value["undo"]);
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.event_names(), kChanged);
  EXPECT_EQ(r.value["scheduled_date"], kMon);
  EXPECT_EQ(r.value["day_order"], 2048.0);
  EXPECT_EQ(r.value["review_left_date"], "2024-03-01");
  EXPECT_EQ(r.value["updated_at"], 1709660000000);
  // Everything but the task's updated_at is as it was before the move: order, mark, block ids and times.
  run_sql(app, "UPDATE task SET updated_at = created_at WHERE id = ?1", {p.task});
  EXPECT_EQ(board_snapshot(app), p.before);
  auto board = app.call("board_week", {{"startDate", kMon}});
  // Index 1 is the place between the first and third tasks. The minutes are the two rebuilt
  // blocks, 60 + 60.
  EXPECT_EQ(board.value[0]["tasks"][1]["id"], p.task);
  EXPECT_EQ(board.value[0]["tasks"][1]["blocked_minutes"], 120);

  // The task no longer stands where the move put it.
  auto again = restore(app, p.task, kMon, moved.value["undo"]);
  EXPECT_EQ(again.message(), kUnavailable);
  EXPECT_TRUE(again.events.empty());
}

// Here the move came from creating a block. The restore must delete that block, which the record
// lists as expected, as well as bring back the two old ones.
TEST(TimeBlocksRestore, UndoesABlockThatMovedItsTask) {
  TestApp app;
  auto p = planned_monday_task(app);
  auto created = app.call("time_block_create",
                          {{"taskId", p.task}, {"date", kWed}, {"startMinute", 0}, {"endMinute", 30}});
  ASSERT_TRUE(created.ok);
  ASSERT_FALSE(created.value["undo"].is_null());
  auto r = restore(app, p.task, kMon, created.value["undo"]);
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  run_sql(app, "UPDATE task SET updated_at = created_at WHERE id = ?1", {p.task});
  EXPECT_EQ(board_snapshot(app), p.before);  // the Wednesday block is gone too
}

TEST(TimeBlocksRestore, RecordsThatDoNotFitTheirDayAreRefusedBeforeAnyLookup) {
  TestApp app;
  auto task = make_task_id(app, "a", {{"scheduled_date", kTue}});
  // Apart from the previous day, the record matches the task as it stands: Tuesday, order 1024, no
  // blocks. The date is then the one thing that can be refused.
  auto undo = [](Json previous) {
    return Json{{"previous_date", std::move(previous)}, {"previous_order", 1024}, {"expected_date", kTue},
                {"expected_order", 1024}, {"expected_blocks", Json::array()}, {"blocks", Json::array()}};
  };
  // The first three cases have a date and a previous day that differ. In the last the two agree
  // but are not in the required form, so the format message comes back.
  struct Case {
    Json date, previous;
    const char* message;
  } cases[] = {
      {kWed, kMon, kBadRecord},
      {nullptr, kMon, kBadRecord},
      {kMon, nullptr, kBadRecord},
      {"2024-3-4", "2024-3-4", "day must be YYYY-MM-DD"},
  };
  const std::string before = board_snapshot(app);
  for (const auto& c : cases) {
    // The unknown id gets the same answer as the real one, which shows that the date is checked
    // before the task is looked up.
    for (const std::string& id : {task, std::string("nope")}) {
      auto r = restore(app, id, c.date, undo(c.previous));
      EXPECT_EQ(r.error_code(), "invalid") << dump_json(c.date) << " " << id;
      EXPECT_EQ(r.message(), c.message) << dump_json(c.date) << " " << id;
      EXPECT_TRUE(r.events.empty());
    }
  }
  EXPECT_EQ(board_snapshot(app), before);
}

// Each case starts from the same move to Wednesday with a block at 0-30, then changes one thing.
// The restore must refuse and leave the changed board as it is.
TEST(TimeBlocksRestore, AnythingChangedSinceTheMoveRefusesTheUndo) {
  struct Case {
    const char* what;
    std::function<void(TestApp&, const std::string& task, const Json& block)> change;
    // Null for the cases that send the record as it was returned.
    std::function<void(Json& undo)> edit_record;
  } cases[] = {
      {"completed", [](TestApp& app, const std::string& t, const Json&) {
         ASSERT_TRUE(app.call("task_complete", {{"id", t}}).ok);
       }, nullptr},
      {"moved again", [](TestApp& app, const std::string& t, const Json&) {
         ASSERT_TRUE(schedule(app, t, kMon).ok);
       }, nullptr},
      {"reordered", [](TestApp& app, const std::string& t, const Json&) {
         auto other = make_task_id(app, "other", {{"scheduled_date", kWed}});
         // Day and blocks stay the same here, so it is the order that no longer equals
         // expected_order.
         ASSERT_TRUE(schedule(app, t, kWed, other).ok);
       }, nullptr},
      {"resized", [](TestApp& app, const std::string&, const Json& b) {
         ASSERT_TRUE(app.call("time_block_update", {{"id", b["id"]}, {"startMinute", 0}, {"endMinute", 45}}).ok);
       }, nullptr},
      {"touched", [](TestApp& app, const std::string&, const Json& b) {
         // The minutes stay 0 and 30. The clock step gives the block a new updated_at, and that
         // difference alone is enough to refuse.
         app.clock().advance(1);
         ASSERT_TRUE(app.call("time_block_update", {{"id", b["id"]}, {"startMinute", 0}, {"endMinute", 30}}).ok);
       }, nullptr},
      {"deleted", [](TestApp& app, const std::string&, const Json& b) {
         ASSERT_TRUE(app.call("time_block_delete", {{"id", b["id"]}}).ok);
       }, nullptr},
      {"added", [](TestApp& app, const std::string& t, const Json&) {
         add_block(app, "zz", t, kWed, 900, 915);
       }, nullptr},
      {"blocks listed out of order", [](TestApp& app, const std::string& t, const Json&) {
         add_block(app, "zz", t, kWed, 900, 915);
       }, [](Json& undo) {
         // Both blocks are now in the record with their right values, but the one at 900 comes
         // before the one at 0. The comparison is by position, so the list must be in the board's
         // order.
         undo["expected_blocks"] = Json::array({Json{{"id", "zz"}, {"task_id", undo["expected_blocks"][0]["task_id"]},
                                                     {"date", kWed}, {"start_minute", 900}, {"end_minute", 915},
                                                     {"created_at", 0}, {"updated_at", 0}},
                                                undo["expected_blocks"][0]});
       }},
  };
  for (const auto& c : cases) {
    // A new app for each case, so one change cannot affect the next.
    TestApp app;
    auto p = planned_monday_task(app);
    auto created = app.call("time_block_create",
                            {{"taskId", p.task}, {"date", kWed}, {"startMinute", 0}, {"endMinute", 30}});
    ASSERT_TRUE(created.ok);
    Json undo = created.value["undo"];
    // A failed ASSERT inside the lambda returns from the lambda alone; the loop goes on with this
    // case.
    c.change(app, p.task, created.value["block"]);
    // Calling an empty std::function throws, hence the test first.
    if (c.edit_record) c.edit_record(undo);
    // Taken after the change, because a refusal has to keep that change and not return to the
    // earlier board.
    const std::string before = board_snapshot(app);
    auto r = restore(app, p.task, kMon, undo);
    EXPECT_EQ(r.message(), kUnavailable) << c.what;
    EXPECT_TRUE(r.events.empty()) << c.what;
    EXPECT_EQ(board_snapshot(app), before) << c.what;
  }
}

TEST(TimeBlocksRestore, BlocksToRecreateMustBeTheTasksOnThatDay) {
  TestApp app;
  auto p = planned_monday_task(app);
  auto other = make_task_id(app, "other", {{"scheduled_date", kMon}});
  auto moved = schedule(app, p.task, kTue);
  ASSERT_TRUE(moved.ok);
  const std::string before = board_snapshot(app);
  Json foreign_task = moved.value["undo"];
  // The other task exists and is on Monday too, so the wrong owner is the fault to be found, not
  // an unknown id.
  foreign_task["blocks"][1]["task_id"] = other;
  Json other_day = moved.value["undo"];
  // Monday is the day being restored, so a block for Wednesday does not fit even though its task
  // is right.
  other_day["blocks"][0]["date"] = kWed;
  for (const Json& undo : {foreign_task, other_day}) {
    auto r = restore(app, p.task, kMon, undo);
    EXPECT_EQ(r.message(), kForeign) << dump_json(undo);
  }
  EXPECT_EQ(board_snapshot(app), before);
  // Off the board there is no day for any block.
  auto off = schedule(app, other, nullptr);
  ASSERT_TRUE(off.ok);
  Json undo = off.value["undo"];
  // Date and previous_date are both null, so the date check passes and the blocks themselves are
  // examined. The first one has the right task id, but its Monday cannot equal a missing day.
  undo["previous_date"] = nullptr;
  undo["blocks"] = moved.value["undo"]["blocks"];
  undo["blocks"][0]["task_id"] = other;
  EXPECT_EQ(restore(app, other, nullptr, undo).message(), kForeign);

  // Re-created blocks still meet the table's own checks, whatever extreme minutes they carry;
  // the failure comes after the Tuesday blocks were deleted, and that is rolled back too.
  add_block(app, "tue", p.task, kTue, 0, 15);
  Json extreme = moved.value["undo"];
  extreme["expected_blocks"] = Json::array({Json{{"id", "tue"}, {"task_id", p.task}, {"date", kTue},
                                                 {"start_minute", 0}, {"end_minute", 15}, {"created_at", 0},
                                                 {"updated_at", 0}}});
  extreme["blocks"][1]["start_minute"] = std::numeric_limits<int64_t>::min();
  extreme["blocks"][1]["end_minute"] = std::numeric_limits<int64_t>::max();
  // A new snapshot is needed, since the Tuesday block was added after the earlier one.
  const std::string with_block = board_snapshot(app);
  auto bad = restore(app, p.task, kMon, extreme);
  EXPECT_EQ(bad.error_code(), "invalid");
  EXPECT_EQ(bad.message().rfind("constraint violated: ", 0), 0u) << bad.message();
  EXPECT_TRUE(bad.events.empty());
  EXPECT_EQ(board_snapshot(app), with_block);
}

TEST(TimeBlocksRestore, FromNoDayAndWithinOneDay) {
  TestApp app;
  // Back off the board: the order it had (0) and its review mark return.
  auto loose = make_task_id(app, "loose");
  run_sql(app, "UPDATE task SET review_left_date = '2024-02-01' WHERE id = ?1", {loose});
  // Scheduling returns an undo record even when no block was lost, unlike creating a block, which
  // returns null in that case.
  auto onto = schedule(app, loose, kMon);
  ASSERT_TRUE(onto.ok);
  EXPECT_EQ(onto.value["undo"]["previous_date"], nullptr);
  Json record = onto.value["undo"];
  record.erase("previous_date");  // absent counts as null
  auto back = restore(app, loose, nullptr, record);
  ASSERT_TRUE(back.ok) << dump_json(back.value);
  EXPECT_EQ(back.value["scheduled_date"], nullptr);
  EXPECT_EQ(back.value["day_order"], 0.0);
  EXPECT_EQ(back.value["review_left_date"], "2024-02-01");

  // A reorder within the day: only the order goes back; the day's blocks stay.
  auto p = planned_monday_task(app);
  // Same day and no neighbours given: the task gets a new order, and its blocks are left out of
  // the list to recreate.
  auto reordered = schedule(app, p.task, kMon);
  ASSERT_TRUE(reordered.ok);
  EXPECT_EQ(reordered.value["undo"]["blocks"], Json::array());
  auto r = restore(app, p.task, kMon, reordered.value["undo"]);
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value["day_order"], 2048.0);
  EXPECT_EQ(r.value["review_left_date"], "2024-03-01");
  // An empty list of blocks to recreate does not mean that the day is to be cleared.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM time_block"), 2);
}

TEST(TimeBlocksRestore, TheRecordIsReadStrictly) {
  TestApp app;
  auto task = make_task_id(app, "a", {{"scheduled_date", kMon}});
  // It describes the task as it already stands, Monday at order 1024 without blocks, so it is
  // accepted at the end. It also mixes an integer and a float order and has an unknown field,
  // which is ignored.
  Json good = {{"previous_date", kMon}, {"previous_order", 1024}, {"expected_date", kMon},
               {"expected_order", 1024.0}, {"expected_blocks", Json::array()}, {"blocks", Json::array()},
               {"extra", "ignored"}};
  Json block = {{"id", "b"}, {"task_id", task}, {"date", kMon}, {"start_minute", 0},
                {"end_minute", 15}, {"created_at", 0}, {"updated_at", 0}};
  // A discarded value is the signal to remove the key. Null cannot serve for that, because a null
  // field is one of the inputs to be tested.
  auto with = [&](const char* key, Json v) {
    Json u = good;
    if (v.is_discarded()) u.erase(key);
    else u[key] = std::move(v);
    return u;
  };
  // Puts one altered block into an otherwise good record, so the refusal must come from that
  // block's field.
  auto block_with = [&](const char* key, Json v) {
    Json b = block;
    if (v.is_discarded()) b.erase(key);
    else b[key] = std::move(v);
    return with("blocks", Json::array({b}));
  };
  const Json kAbsent = Json(Json::value_t::discarded);
  // Orders may be integers or floats, but minutes must be JSON integers, so 15.0 is refused. An
  // array or a string in place of the record fails in the same way.
  Json refused[] = {
      with("previous_order", kAbsent), with("expected_order", "1024"), with("expected_blocks", kAbsent),
      with("blocks", nullptr),         with("previous_date", 5),       block_with("updated_at", kAbsent),
      block_with("start_minute", 0.5), block_with("end_minute", 15.0), block_with("id", nullptr),
      Json::array(),                   "record",
  };
  const std::string before = board_snapshot(app);
  for (const auto& u : refused) {
    auto r = restore(app, task, kMon, u);
    ASSERT_TRUE(r.refused()) << dump_json(u) << " " << dump_json(r.value);
    // The decoding error names the blocks argument even when the bad field lies deeper in the
    // record.
    EXPECT_EQ(r.value.get<std::string>().rfind("invalid args `blocks` for command `time_blocks_restore`: ", 0), 0u);
  }
  EXPECT_TRUE(app.call("time_blocks_restore", {{"taskId", task}, {"date", kMon}}).refused());
  // An order beyond the float range is refused as malformed arguments.
  auto huge = app.call_raw("time_blocks_restore",
                           std::string(R"({"taskId":"a","date":"2024-03-04","blocks":{"previous_date":"2024-03-04",)") +
                               R"("previous_order":1e400,"expected_order":0,"expected_blocks":[],"blocks":[]}})");
  ASSERT_TRUE(huge.refused()) << dump_json(huge.value);
  EXPECT_EQ(huge.value.get<std::string>().rfind("invalid args for command `time_blocks_restore`: ", 0), 0u);
  EXPECT_EQ(board_snapshot(app), before);
  // Integers read as the equal float, and an absent date counts as null.
  EXPECT_TRUE(restore(app, task, kMon, good).ok);
  // Leaving out the date gets past the decoding and counts as null. That disagrees with the
  // record's Monday, so the handler's error comes back instead of a refusal.
  auto no_date = app.call("time_blocks_restore", {{"taskId", task}, {"blocks", good}});
  EXPECT_EQ(no_date.message(), kBadRecord);
}

}  // namespace
}  // namespace velkin::testing
