/*
 * Checks the project commands through a test application, from the choice of a colour to deletion.
 * The fixture's helpers send create, update and reorder calls and hand back the answer, while
 * order() and the SQL helpers look past the commands at the stored rows. Colours and sort orders
 * follow from what was created before, so the order of the create calls inside a test decides the
 * expected numbers. Times come from the app's clock, which the tests move with advance().
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "launcher/launches.h"
#include "projects/project.h"
#include "tasks/task_helpers.h"

namespace velkin::testing {
namespace {

std::vector<Project> coloured(const std::vector<std::string>& colors) {
  std::vector<Project> out;
  for (const auto& c : colors) {
    Project p;
    p.color = c;
    out.push_back(p);
  }
  return out;
}

TEST(ProjectColour, LeastUsedKeyTiesGoToTheEarlierKey) {
  // The cases rest on the palette's order: blue, green and purple come first and sky is last, so
  // dropping the final entry leaves out sky. With all keys plus a second blue, blue counts 2 and
  // the rest 1, and green is the earliest of the rest.
  std::vector<std::string> all(PROJECT_PALETTE.begin(), PROJECT_PALETTE.end());
  auto all_plus_blue = all;
  all_plus_blue.push_back("blue");
  auto all_but_sky = std::vector<std::string>(all.begin(), all.end() - 1);
  struct Case {
    std::vector<std::string> existing;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "blue"},
      {{"blue"}, "green"},
      {{"blue", "green", "blue"}, "purple"},
      {all, "blue"},
      {all_plus_blue, "green"},
      {all_but_sky, "sky"},
      {{"gray", "Blue", "blue"}, "green"},  // texts that are not keys count for no key
  };
  for (const auto& c : cases) EXPECT_EQ(least_used_color(coloured(c.existing)), c.expected) << c.existing.size();
}

class Projects : public ::testing::Test {
 protected:
  TestApp app;

  // Uses EXPECT because ASSERT needs a function that returns void. After a refused create the
  // caller therefore gets the error value instead of a project.
  Json create(const std::string& name) {
    auto r = app.call("project_create", {{"name", name}});
    EXPECT_TRUE(r.ok) << dump_json(r.value);
    return r.value;
  }
  CallResult patch(const std::string& id, Json p) { return app.call("project_update", {{"id", id}, {"patch", std::move(p)}}); }
  // before names the project that shall stand ahead of the moved one, after the one that shall
  // follow it. A null is left out of the arguments instead of being sent as null.
  CallResult reorder(const std::string& id, Json before, Json after) {
    Json args = {{"id", id}};
    if (!before.is_null()) args["beforeId"] = before;
    if (!after.is_null()) args["afterId"] = after;
    return app.call("project_reorder", args);
  }
  // Reads the stored row, so a test can also see projects that the answer did not contain. A
  // missing project gives -1e300, a value no test expects, so the comparison fails without ending
  // the test. The lock is released on return.
  double order(const std::string& id) {
    auto conn = app.db().lock();
    auto p = project_required(*conn, id);
    return p.ok() ? p->sort_order : -1e300;
  }
};

TEST_F(Projects, CreateAppendsWithTheLeastUsedColour) {
  auto r = app.call("project_create", {{"name", "  Home  improvement "}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.event_names(), kChanged);
  // The name loses its outer spaces and keeps the double space inside. Comparing the dumped text
  // also fixes the order of the keys and 1024.0 as a floating-point number.
  EXPECT_EQ(dump_json(r.value),
            R"({"id":")" + r.value["id"].get<std::string>() +
                R"(","name":"Home  improvement","notes":null,"color":"blue","status":"active","sort_order":1024.0,)"
                R"("created_at":1709640000000,"updated_at":1709640000000,"open_task_count":0})");
  auto second = create("Work");
  EXPECT_EQ(second["color"], "green");
  EXPECT_EQ(second["sort_order"], 2048.0);

  // Archived projects still count for the colour.
  ASSERT_TRUE(patch(second["id"], {{"status", "archived"}}).ok);
  EXPECT_EQ(create("Third")["color"], "purple");
  EXPECT_EQ(app.call("projects_list").value.size(), 3u);

  // U+3000 is the ideographic space, so trimming has to know more than the ASCII blanks for this
  // name to count as empty.
  auto blank = app.call("project_create", {{"name", " \t\u3000"}});
  EXPECT_EQ(blank.value, Json({{"code", "invalid"}, {"message", "project name must not be empty"}}));
  EXPECT_TRUE(blank.events.empty());
}

TEST_F(Projects, UpdateAppliesThePatchInOrder) {
  auto id = create("P")["id"].get<std::string>();
  app.clock().advance(3);
  struct Case {
    Json patch;
    std::string message;
  };
  // Cases with two wrong fields show the order of the checks: name before colour, colour before
  // status. The last case puts a good name and notes in front of a bad status, so it shows that
  // one wrong field refuses the whole patch.
  const std::vector<Case> refused = {
      {{{"color", "gray"}}, "unknown project color"},
      {{{"color", "Blue"}}, "unknown project color"},
      {{{"status", "done"}}, "project status must be active or archived"},
      {{{"status", "Active"}}, "project status must be active or archived"},
      {{{"color", "gray"}, {"status", "done"}}, "unknown project color"},
      {{{"name", "  "}, {"color", "gray"}}, "project name must not be empty"},
      {{{"name", "New"}, {"notes", "x"}, {"status", "x"}}, "project status must be active or archived"},
  };
  for (const auto& c : refused) {
    auto r = patch(id, c.patch);
    EXPECT_EQ(r.message(), c.message) << dump_json(c.patch);
    EXPECT_TRUE(r.events.empty());
  }
  // The clock moved by 3 after the create, so a write by a refused patch would show in updated_at.
  auto unchanged = app.call("projects_list").value[0];
  EXPECT_EQ(unchanged["name"], "P");
  EXPECT_EQ(unchanged["updated_at"], 1709640000000);

  auto empty = patch(id, Json::object());
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.event_names(), kChanged);
  EXPECT_EQ(empty.value["updated_at"], 1709640000003);
  EXPECT_EQ(empty.value["name"], "P");

  auto full = patch(id, {{"name", " Renamed "}, {"notes", "  spaced  "}, {"color", "sky"}, {"status", "archived"}});
  ASSERT_TRUE(full.ok);
  EXPECT_EQ(full.value["name"], "Renamed");
  EXPECT_EQ(full.value["notes"], "  spaced  ");
  EXPECT_EQ(full.value["color"], "sky");
  EXPECT_EQ(full.value["status"], "archived");
  EXPECT_EQ(full.value["sort_order"], 1024.0);

  // Null leaves name, colour and status; it clears notes. An archived project may come back.
  auto nulls = patch(id, {{"name", nullptr}, {"notes", nullptr}, {"color", nullptr}, {"status", nullptr}});
  EXPECT_EQ(nulls.value["name"], "Renamed");
  EXPECT_EQ(nulls.value["notes"], nullptr);
  EXPECT_EQ(nulls.value["color"], "sky");
  EXPECT_EQ(nulls.value["status"], "archived");
  EXPECT_EQ(patch(id, {{"status", "active"}}).value["status"], "active");
  // The two arguments may be evaluated in either order. The comparison holds because the clock
  // stands still: the empty patch stamps the time the row already has.
  EXPECT_EQ(app.call("projects_list").value[0], patch(id, Json::object()).value);

  EXPECT_EQ(patch("nope", Json::object()).message(), "project not found");
  for (const char* raw : {R"({"id":"x","patch":{"name":5}})", R"({"id":"x","patch":{"notes":[]}})",
                          R"({"id":"x","patch":[]})", R"({"id":"x","patch":{"color":"a","color":"b"}})"}) {
    EXPECT_TRUE(app.call_raw("project_update", raw).refused()) << raw;
  }
}

TEST_F(Projects, OpenTaskCountCountsOpenTasksOnly) {
  auto id = create("P")["id"].get<std::string>();
  // Two open tasks count for the project, then one after a is completed; loose belongs to no
  // project and adds to no count.
  auto a = make_task_id(app, "a", {{"project_id", id}});
  make_task_id(app, "b", {{"project_id", id}});
  make_task_id(app, "loose");
  EXPECT_EQ(app.call("projects_list").value[0]["open_task_count"], 2);
  ASSERT_TRUE(app.call("task_complete", {{"id", a}}).ok);
  EXPECT_EQ(app.call("projects_list").value[0]["open_task_count"], 1);
  EXPECT_EQ(patch(id, Json::object()).value["open_task_count"], 1);
}

// The list's counts, which the connection keeps through its writes, against a count of the
// rows after each write.
TEST_F(Projects, OpenTaskCountsFollowEveryWrite) {
  std::string p = create("P")["id"], q = create("Q")["id"];
  std::string a, b, done;
  auto counts = [&] {
    std::map<std::string, int64_t> out;
    for (const auto& project : app.call("projects_list").value) out[project["id"]] = project["open_task_count"];
    return out;
  };
  auto recount = [&] {
    std::map<std::string, int64_t> out;
    auto conn = app.db().lock();
    EXPECT_TRUE(conn->each("SELECT p.id, (SELECT COUNT(*) FROM task t WHERE t.project_id = p.id AND t.status = 'todo')"
                           " FROM project p",
                           {}, [&](const Row& r) {
                             out[r.text(0)] = r.i64(1);
                             return true;
                           })
                    .ok());
    return out;
  };
  // s is copied because the returned function runs long after this call has ended. Text built from
  // p in the step list is fixed when the list is made, which works since p is already set.
  auto sql = [&](const std::string& s) { return [this, s] { run_sql(app, s); }; };
  auto call = [&](const char* name, Json args) {
    // The steps wrap this in a lambda of their own so that a, b, done and q are read when the step
    // runs; a, b and done are still empty while the list is built. ASSERT leaves just the returned
    // function, so the counts are compared even after a failed call.
    return [this, name, args] { ASSERT_TRUE(app.call(name, args).ok) << name << " " << dump_json(args); };
  };
  struct Step {
    const char* what;
    std::function<void()> write;
  };
  const std::vector<Step> steps = {
      {"no tasks yet", [] {}},
      {"open tasks in both projects and in none",
       [&] {
         a = make_task_id(app, "a", {{"project_id", p}});
         b = make_task_id(app, "b", {{"project_id", p}});
         done = make_task_id(app, "done", {{"project_id", q}});
         make_task_id(app, "loose");
       }},
      {"a task completed", [&] { call("task_complete", {{"id", done}})(); }},
      {"a task completed again", [&] { call("task_complete", {{"id", done}})(); }},
      {"a done task moved", [&] { run_sql(app, "UPDATE task SET project_id = ?1 WHERE id = ?2", {p, done}); }},
      {"a done task opened again", [&] { call("task_uncomplete", {{"id", done}})(); }},
      {"an open task moved", [&] { call("task_move_project", {{"id", a}, {"projectId", q}})(); }},
      {"an open task taken out of its project",
       [&] { call("task_update", {{"id", b}, {"patch", {{"project_id", nullptr}}}})(); }},
      {"a task put back in one", [&] { call("task_update", {{"id", b}, {"patch", {{"project_id", q}}}})(); }},
      {"a task cleared from open", [&] { run_sql(app, "UPDATE task SET status = 'archived' WHERE id = ?1", {a}); }},
      {"a write that changes neither", [&] { run_sql(app, "UPDATE task SET status = status, title = 'x'"); }},
      {"a task deleted", [&] { call("task_delete", {{"id", b}})(); }},
      {"a write rolled back",
       [&] {
         // No commit follows, so the transaction is undone when tx goes out of scope, before conn
         // gives back the lock. The update would have opened all tasks and put them in q; counts
         // that followed the write but not its undoing would be wrong.
         auto conn = app.db().lock();
         auto tx = Transaction::begin(*conn);
         ASSERT_TRUE(tx.ok());
         ASSERT_TRUE(conn->execute("UPDATE task SET status = 'todo', project_id = ?1", {q}).ok());
       }},
      {"a write of another connection",
       [&] {
         // A second connection writes to the same database file, so the counts cannot be kept
         // right by watching the app's own writes alone.
         auto other = Connection::open(app.db_path().string());
         ASSERT_TRUE(other.ok());
         ASSERT_TRUE(other->exec("INSERT INTO task (id, title, status, sort_order, created_at, updated_at, project_id)"
                                 " VALUES ('T-other', 'other', 'todo', 1, 0, 0, '" + q + "')")
                         .ok());
       }},
      {"a project that is not there, not deleted",
       [&] { ASSERT_FALSE(app.call("project_delete", {{"id", "P-none"}}).ok); }},
      {"every task into one project", sql("UPDATE task SET project_id = '" + p + "'")},
      {"a project deleted", [&] { call("project_delete", {{"id", p}})(); }},
      {"a task in the other one completed after that",
       [&] { call("task_complete", {{"id", make_task_id(app, "d", {{"project_id", q}})}})(); }},
      {"everything deleted", [&] { call("data_delete_all", Json::object())(); }},
      {"a task after that",
       [&] {
         q = create("Q again")["id"];
         make_task_id(app, "c", {{"project_id", q}});
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.write();
    EXPECT_EQ(counts(), recount());
  }
  // A fixed answer besides the recount: without it both sides could be empty and still agree.
  EXPECT_EQ(counts(), (std::map<std::string, int64_t>{{q, 1}}));
}

TEST_F(Projects, ReorderArithmetic) {
  auto a = create("a")["id"].get<std::string>();  // 1024
  auto b = create("b")["id"].get<std::string>();  // 2048
  auto c = create("c")["id"].get<std::string>();  // 3072
  auto d = create("d")["id"].get<std::string>();  // 4096
  // Between two neighbours the result is their middle: (1024 + 2048) / 2 = 1536. With before alone
  // it is 1024 + 1024 = 2048, with after alone 1024 - 1024 = 0. That 2048 equals b's value, and b
  // is not moved out of the way.
  auto r = reorder(d, a, b);
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.event_names(), kChanged);
  EXPECT_EQ(r.value["sort_order"], 1536.0);
  EXPECT_EQ(reorder(c, a, nullptr).value["sort_order"], 2048.0);
  EXPECT_EQ(reorder(c, nullptr, a).value["sort_order"], 0.0);
  app.clock().advance(4);
  auto still = reorder(c, nullptr, nullptr);
  EXPECT_EQ(still.value["sort_order"], 0.0);
  EXPECT_EQ(still.value["updated_at"], 1709640000004);
  EXPECT_EQ(order(b), 2048.0);
}

TEST_F(Projects, CloseNeighboursRenumberEveryProjectOrFailWhole) {
  auto a = create("a")["id"].get<std::string>();
  auto arch = create("archived")["id"].get<std::string>();
  auto b = create("b")["id"].get<std::string>();
  auto c = create("c")["id"].get<std::string>();
  ASSERT_TRUE(patch(arch, {{"status", "archived"}}).ok);
  auto conn_set = [&](const std::string& id, double v) {
    run_sql(app, "UPDATE project SET sort_order = ?2 WHERE id = ?1", {id, v});
  };
  // a and b lie 0.0000005 apart with the archived project between them, too close for the command
  // to place another one there, so it renumbers first.
  conn_set(a, 10);
  conn_set(arch, 10.0000002);
  conn_set(b, 10.0000005);

  // Reversed: renumbering happens, then the command fails and takes it back.
  auto reversed = reorder(c, b, a);
  EXPECT_EQ(reversed.message(), "before_id must come before after_id");
  EXPECT_TRUE(reversed.events.empty());
  EXPECT_EQ(order(a), 10.0);
  EXPECT_EQ(order(b), 10.0000005);

  app.clock().advance(6);
  // Renumbering in the present order gives a 1024, arch 2048, b 3072 and c 4096; then c goes to
  // (1024 + 3072) / 2 = 2048. It now shares that number with arch, which is not a neighbour in
  // this call.
  auto r = reorder(c, a, b);
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(order(a), 1024.0);
  EXPECT_EQ(order(arch), 2048.0);  // archived projects are renumbered too
  EXPECT_EQ(order(b), 3072.0);
  EXPECT_EQ(r.value["sort_order"], 2048.0);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM project WHERE updated_at = 1709640000006"), 4);
}

TEST_F(Projects, ReorderChecks) {
  auto a = create("a")["id"].get<std::string>();
  auto arch = create("archived")["id"].get<std::string>();
  ASSERT_TRUE(patch(arch, {{"status", "archived"}}).ok);
  struct Case {
    std::string id;
    Json before, after;
    std::string message;
  };
  // An unknown neighbour and an unknown moved project give the same message. The first three cases
  // use ids that exist, so their refusal comes from the status or from a project naming itself.
  const std::vector<Case> cases = {
      {arch, a, nullptr, "only active projects can be moved"},
      {a, arch, nullptr, "neighbours must be active projects"},
      {a, nullptr, a, "a project cannot be its own neighbour"},
      {a, "nope", nullptr, "project not found"},
      {"nope", a, nullptr, "project not found"},
  };
  for (const auto& c : cases) {
    auto r = reorder(c.id, c.before, c.after);
    EXPECT_EQ(r.message(), c.message);
    EXPECT_TRUE(r.events.empty());
  }
}

TEST_F(Projects, DeleteKeepsTasksAndDropsOnlyItsLaunches) {
  auto p = create("P")["id"].get<std::string>();
  auto q = create("Q")["id"].get<std::string>();
  auto t = make_task_id(app, "t", {{"project_id", p}});
  make_task_id(app, "u", {{"project_id", q}});
  run_sql(app,
          "INSERT INTO recurrence (id, freq, interval, start_date, generated_through, title, project_id, created_at,"
          " updated_at) VALUES ('r1', 'daily', 1, '2024-03-01', '2024-03-01', 't', ?1, 0, 0)",
          {p});
  auto launches = app.host().state().get<Launches>();
  ASSERT_TRUE(launches);
  {
    // The block ends the lock before project_delete runs, which has to change this same table. l1
    // belongs to p and l2 to q.
    auto table = launches->lock();
    (*table)["l1"] = LaunchEntry{LaunchRecord{"l1", std::nullopt, p, std::nullopt}, {}};
    (*table)["l2"] = LaunchEntry{LaunchRecord{"l2", std::nullopt, q, std::nullopt}, {}};
  }

  auto missing = app.call("project_delete", {{"id", "nope"}});
  EXPECT_EQ(missing.value, Json({{"code", "not_found"}, {"message", "project not found"}}));
  EXPECT_TRUE(missing.events.empty());
  EXPECT_EQ(launches->lock()->size(), 2u);

  auto r = app.call("project_delete", {{"id", p}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_EQ(r.value, nullptr);
  EXPECT_EQ(r.event_names(), kChanged);
  auto list = app.call("projects_list").value;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["open_task_count"], 1);
  // The task and the repeat rule outlive the project with project_id set to NULL; a cascading
  // delete would make these counts 0.
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task WHERE id = '" + t + "' AND project_id IS NULL"), 1);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM recurrence WHERE id = 'r1' AND project_id IS NULL"), 1);
  auto table = launches->lock();
  ASSERT_EQ(table->size(), 1u);
  EXPECT_EQ(table->begin()->first, "l2");
}

}  // namespace
}  // namespace velkin::testing
