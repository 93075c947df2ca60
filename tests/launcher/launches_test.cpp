/*
 * Tests the store of held launches directly, without commands or a database. record_launch turns
 * an outcome into a record and keeps it only if items are held; the removal functions drop records
 * by session, task or project, and take_pending_launch hands one out after checking the choice. A
 * ManualClock that stands still gives all records of a test the same time.
 */
#include <gtest/gtest.h>

#include "launcher/launches.h"
#include "lib/clock.h"

namespace velkin {
namespace {

WorkspaceItem held_item(const std::string& id) {
  WorkspaceItem w;
  w.id = id;
  w.kind = "command";
  w.name = "name " + id;
  return w;
}

// Each outcome has one decided result, "done", besides the held ids, so tests can tell a decided
// item from a held one.
LaunchOutcome outcome_holding(std::vector<std::string> ids) {
  LaunchOutcome o;
  o.results.push_back(LaunchResult{"done", "Done", "launched", std::nullopt});
  for (const auto& id : ids) o.pending.push_back(held_item(id));
  return o;
}

TEST(Launches, RecordsAreKeptOnlyWhileTheyHoldItems) {
  Launches launches;
  ManualClock clock(1000);
  auto nothing = record_launch(launches, clock, "T", std::nullopt, std::nullopt, outcome_holding({}));
  EXPECT_EQ(nothing.launch_id.size(), 26u);
  EXPECT_TRUE(launches.lock()->empty());

  auto held = record_launch(launches, clock, std::nullopt, "P", std::nullopt, outcome_holding({"A", "B"}));
  EXPECT_EQ(held.pending, (std::vector<PendingItem>{{"A", "name A"}, {"B", "name B"}}));
  // Compared as text, so the order of the keys and the explicit nulls are part of the check.
  EXPECT_EQ(dump_json(serialize_launch_record(held)),
            R"({"launch_id":")" + held.launch_id +
                R"(","task_id":null,"project_id":"P","session_id":null,"results":[{"item_id":"done","label":"Done",)"
                R"("result":"launched","message":null}],"pending":[{"item_id":"A","label":"name A"},)"
                R"({"item_id":"B","label":"name B"}]})");
  auto t = launches.lock();
  ASSERT_EQ(t->size(), 1u);
  EXPECT_EQ(t->at(held.launch_id).record, held);
  // The held items are stored whole beside the record, which has only their ids and labels,
  // because settling needs them to launch.
  EXPECT_EQ(t->at(held.launch_id).held.size(), 2u);
}

TEST(Launches, SessionChangesAndDeletionsDropTheirRecords) {
  Launches launches;
  ManualClock clock(1000);
  auto add = [&](std::optional<std::string> task, std::optional<std::string> project,
                 std::optional<std::string> session) {
    return record_launch(launches, clock, task, project, session, outcome_holding({"X"})).launch_id;
  };
  auto s1 = add("T", std::nullopt, "S1");
  auto s2 = add("T", std::nullopt, "S2");
  auto task_only = add("T", std::nullopt, std::nullopt);
  auto other_task = add("U", std::nullopt, std::nullopt);
  auto project = add(std::nullopt, "P", std::nullopt);
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& r : pending_launch_list(launches)) out.push_back(r.launch_id);
    return out;
  };
  // Oldest first; ids made in one millisecond still sort in creation order.
  EXPECT_EQ(ids(), (std::vector<std::string>{s1, s2, task_only, other_task, project}));

  // Only s1 goes: s2 belongs to the kept session, and records without a session are not touched.
  keep_session_launches(launches, "S2");
  EXPECT_EQ(ids(), (std::vector<std::string>{s2, task_only, other_task, project}));
  keep_session_launches(launches, std::nullopt);
  EXPECT_EQ(ids(), (std::vector<std::string>{task_only, other_task, project}));
  // Drops task_only. The record of task U and the project's record do not match "T" and stay.
  remove_task_launches(launches, "T");
  EXPECT_EQ(ids(), (std::vector<std::string>{other_task, project}));
  remove_project_launches(launches, "P");
  EXPECT_EQ(ids(), (std::vector<std::string>{other_task}));
  clear_launches(launches);
  EXPECT_TRUE(ids().empty());
}

TEST(Launches, TakingChecksTheChoiceFirst) {
  Launches launches;
  ManualClock clock(1000);
  auto id = record_launch(launches, clock, "T", std::nullopt, std::nullopt, outcome_holding({"A", "B"})).launch_id;
  // A repeated id, a decided item, the wrong letter case, and a held id next to an unknown one: a
  // single bad id rejects the whole choice.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"A", "A"}, {"done"}, {"a"}, {"A", "C"}}) {
    auto r = take_pending_launch(launches, id, bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), AppError::invalid("only held items may be chosen"));
  }
  // The choice is checked before the record is removed, so the failed attempts have not used it
  // up.
  EXPECT_EQ(launches.lock()->size(), 1u);
  // The order of the chosen ids does not matter, and both held items come back with the record.
  auto taken = take_pending_launch(launches, id, {"B", "A"});
  ASSERT_TRUE(taken.ok());
  EXPECT_EQ(taken->held.size(), 2u);
  EXPECT_TRUE(launches.lock()->empty());
  // An empty choice is valid in itself, so the error here comes from the record being gone.
  auto again = take_pending_launch(launches, id, {});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), AppError::not_found("pending launch"));
}

}  // namespace
}  // namespace velkin
