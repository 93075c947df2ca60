/*
 * Drives the opening of a workspace from command to record, against a fake launcher and a fake
 * window lister. Each enabled item is either decided at once (launched, already open or failed) or
 * held until a choice is made. A launch with held items is stored in the shared Launches state,
 * from which launch_resolve takes it to launch the chosen ones. The fixtures build on one another:
 * Launching sets up the items, Settling adds a command that is held, and SessionLaunch runs the
 * same workspace for an open session, where completion also clears the launching mark and emits
 * events.
 */
#include <gtest/gtest.h>

#include "db/db.h"
#include "items/items_helpers.h"
#include "launcher/launch.h"
#include "launcher/launches.h"
#include "lib/white_space.h"
#include "support/launch_items.h"
#include "session/session.h"
#include "session/session_launch.h"

namespace velkin {
namespace {

using testing::browser_window;
using testing::count;
using testing::fake_launcher;
using testing::fake_lister;
using testing::link_project;
using testing::link_task;
using testing::make_project_id;
using testing::make_task_id;
using testing::put_item;
using testing::run_sql;
using testing::TestApp;
using Listing = FakeWindowLister::Listing;

// "item result" per result, and the pending item ids.
std::vector<std::string> results(const Json& record) {
  std::vector<std::string> out;
  for (const auto& r : record["results"]) {
    std::string line = r["item_id"].get<std::string>() + " " + r["result"].get<std::string>();
    if (!r["message"].is_null()) line += " (" + r["message"].get<std::string>() + ")";
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> pending(const Json& record) {
  std::vector<std::string> out;
  for (const auto& p : record["pending"]) out.push_back(p["item_id"]);
  return out;
}

// The lock lasts only for this expression, so tests can call it between commands that need the
// same state.
size_t held_launches(TestApp& app) { return app.host().state().get<Launches>()->lock()->size(); }

WindowInfo explorer_showing(const std::string& folder) {
  WindowInfo w;
  w.app_id = "nautilus";
  w.folders = {folder};
  return w;
}

// A task whose workspace holds one item of each outcome:
//   OPEN    a folder shown by an explorer window          -> already_open
//   HELD    a web address; a browser runs elsewhere         -> held
//   FAILS   a file of a program that does not run; fails    -> failed
//   STARTS  a program alone, not running                    -> launched
struct Launching : ::testing::Test {
  TestApp app;
  std::string task = make_task_id(app, "t");

  void SetUp() override {
    put_item(app, "OPEN", "open", std::nullopt, "folder", "/home/me/proj");
    put_item(app, "HELD", "open", std::nullopt, "url", "https://a.example");
    put_item(app, "FAILS", "open", "/usr/bin/gedit", "file", "/home/me/gone.txt", 1, std::nullopt, "gedit");
    put_item(app, "STARTS", "open", "/usr/bin/gimp", std::nullopt, std::nullopt, 1, "Paint", "gimp");
    link_task(app, "l1", task, "FAILS", 1);
    link_task(app, "l2", task, "HELD", 2);
    link_task(app, "l3", task, "OPEN", 3);
    link_task(app, "l4", task, "STARTS", 4);
    // The window's folder ends in a slash and the item's does not, yet they must match. The
    // browser shows another address than HELD asks for, which proves neither that the page is open
    // nor that it is not, so the item is held.
    fake_lister(app).set({explorer_showing("/home/me/proj/"), browser_window("chrome", "https://b.example")});
    fake_launcher(app).set_effect_for_target("/home/me/gone.txt", std::string("file not found"));
  }

  Json open_task() {
    auto r = app.call("workspace_open", {{"taskId", task}});
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(r.ok) << r.value;
    return r.value;
  }
};

TEST_F(Launching, OneResultPerDecidedItemAndTheRestHeld) {
  auto record = open_task();
  // Results follow the link order 1, 3, 4; HELD at 2 is left out here and appears under pending
  // instead.
  EXPECT_EQ(results(record), (std::vector<std::string>{"FAILS failed (file not found)", "OPEN already_open",
                                                        "STARTS launched"}));
  EXPECT_EQ(pending(record), std::vector<std::string>{"HELD"});
  EXPECT_EQ(record["task_id"], task);
  EXPECT_EQ(record["project_id"], nullptr);
  EXPECT_EQ(record["session_id"], nullptr);
  EXPECT_EQ(record["results"][2]["label"], "Paint");
  // FAILS is in the list too: the fake records what was handed to it, whether or not the start
  // succeeded.
  EXPECT_EQ(fake_launcher(app).launched(), (std::vector<std::string>{"FAILS", "STARTS"}));
  // One window listing serves the whole launch. This workspace has a folder and a web address and
  // both flags are set; compare the project test below, which has no web address.
  EXPECT_EQ(fake_lister(app).listings(), (std::vector<Listing>{{true, true}}));

  auto listed = app.call("launch_pending");
  ASSERT_TRUE(listed.ok);
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0], record);
}

TEST_F(Launching, NothingHeldStoresNothingButStillAnswersARecord) {
  // With every link disabled the launch has no entries, but it still gets an id and still lists
  // the windows once.
  run_sql(app, "UPDATE task_item SET enabled = 0");
  auto none = open_task();
  EXPECT_EQ(none["results"], Json::array());
  EXPECT_EQ(none["pending"], Json::array());
  EXPECT_EQ(none["launch_id"].get<std::string>().size(), 26u);
  EXPECT_EQ(fake_lister(app).listings().size(), 1u);

  run_sql(app, "UPDATE task_item SET enabled = 1 WHERE item_id = 'OPEN'");
  auto open = open_task();
  EXPECT_EQ(results(open), std::vector<std::string>{"OPEN already_open"});
  EXPECT_NE(open["launch_id"], none["launch_id"]);
  // A record is stored only for its held items, so one whose items are all decided is returned to
  // the caller and not kept.
  EXPECT_EQ(held_launches(app), 0u);
  EXPECT_EQ(app.call("launch_pending").value, Json::array());
}

TEST_F(Launching, FailuresBeforeAndAfterTheLaunch) {
  EXPECT_EQ(app.call("workspace_open", {{"taskId", "nope"}}).message(), "task not found");
  // An unknown task is turned down before the windows are listed, so nothing can have been started
  // for it.
  EXPECT_TRUE(fake_lister(app).listings().empty());

  // The task goes while its items start: they were started, but nothing is kept.
  fake_lister(app).on_list([&] { run_sql(app, "DELETE FROM task WHERE id = ?1", {task}); });
  auto gone = app.call("workspace_open", {{"taskId", task}});
  EXPECT_EQ(gone.value, Json({{"code", "not_found"}, {"message", "task not found"}}));
  // FAILS and STARTS. The hook deletes the task during the window listing, which comes after the
  // entries were read, so both are still handed to the launcher before the missing task is
  // noticed.
  EXPECT_EQ(fake_launcher(app).launch_count(), 2);
  EXPECT_EQ(held_launches(app), 0u);
}

TEST_F(Launching, ACrashedLaunchIsAnInternalError) {
  // An exception differs from the error text set for FAILS: the text gives one failed result and
  // the launch goes on, while an exception ends the whole command and leaves no record.
  fake_launcher(app).throw_on_launch("launcher exploded");
  auto r = app.call("workspace_open", {{"taskId", task}});
  EXPECT_EQ(r.error_code(), "internal");
  EXPECT_NE(r.message().find("launcher exploded"), std::string::npos) << r.message();
  EXPECT_EQ(held_launches(app), 0u);
}

TEST_F(Launching, ProjectWorkspacesLaunchInLinkOrderWithDisabledEntriesCountedForDetection) {
  auto p = make_project_id(app, "p");
  put_item(app, "DIR", "open", std::nullopt, "folder", "/srv/off");
  put_item(app, "C1", "command", std::nullopt, std::nullopt, "one");
  put_item(app, "C2", "command", std::nullopt, std::nullopt, "two");
  put_item(app, "A1", "open", "/usr/bin/a", std::nullopt, std::nullopt, 1, std::nullopt, "a");
  put_item(app, "A2", "open", "/usr/bin/b", std::nullopt, std::nullopt, 1, std::nullopt, "b");
  link_project(app, "k1", p, "DIR", 1, false);
  // A2 and A1 share sort_order 5, so the creation times 1 and 2 decide. Ordering by item id would
  // give A1 first.
  link_project(app, "k2", p, "A2", 5, true, 1);
  link_project(app, "k3", p, "A1", 5, true, 2);
  link_project(app, "k4", p, "C1", 9);
  // C1 is a command reported as running, and so ends as already_open rather than launched.
  fake_launcher(app).set_running_items({"C1"});
  fake_lister(app).set({});
  auto r = app.call("project_workspace_open", {{"projectId", p}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(results(r.value), (std::vector<std::string>{"A2 launched", "A1 launched", "C1 already_open"}));
  EXPECT_EQ(r.value["task_id"], nullptr);
  EXPECT_EQ(r.value["project_id"], p);
  // DIR is the only folder in this workspace and its link is disabled. It yields no result above,
  // but still counts when deciding what the listing must look for, hence the first flag.
  EXPECT_EQ(fake_lister(app).listings(), (std::vector<Listing>{{true, false}}));
  EXPECT_EQ(app.call("project_workspace_open", {{"projectId", "nope"}}).message(), "project not found");
}

TEST(LaunchItems, EqualOrdersKeepTheirPlaceAndNegativeZeroSortsFirst) {
  FakeLauncher launcher;
  FakeWindowLister lister;
  std::vector<WorkspaceItem> entries;
  // The values -0.0 and 0.0 compare equal with <, so a stable sort on < alone would start with b,
  // d. The expected d, b, a, c needs an order that puts negative zero first and still keeps a
  // before c, which tie at 1.
  for (auto [id, order] : std::vector<std::pair<std::string, double>>{{"a", 1}, {"b", 0.0}, {"c", 1}, {"d", -0.0}}) {
    WorkspaceItem w;
    w.id = id;
    w.kind = "open";
    w.app_path = "/bin/" + id;
    w.match_app = id;
    w.sort_order = order;
    entries.push_back(w);
  }
  auto out = launch_items(launcher, lister, entries);
  EXPECT_EQ(launcher.launched(), (std::vector<std::string>{"d", "b", "a", "c"}));
  EXPECT_TRUE(out.pending.empty());
}

// The refused targets vary what a plain prefix test would miss: mixed case, a tab inside the
// scheme, leading blanks and control characters, no target kind, and a named program. The last two
// cases must pass, since "javascript:" stands in the path of a web address and "data:" inside a
// file path.
TEST(LaunchItems, ScriptAddressesAreNeverHandedOn) {
  FakeLauncher launcher;
  FakeWindowLister lister;
  struct Case {
    const char* id;
    std::optional<std::string> app;
    std::optional<std::string> kind;
    std::string target;
    bool refused;
  } cases[] = {
      {"js", std::nullopt, "url", "javascript://%0Aalert(document.cookie)", true},
      {"data", std::nullopt, "url", "data://text/html,<script>x</script>", true},
      {"vb", std::nullopt, "url", "VBScript://x", true},
      {"tab", std::nullopt, "url", "java\tscript:alert(1)", true},
      {"lead", std::nullopt, "url", " \x01javascript:alert(1)", true},
      {"nokind", std::nullopt, std::nullopt, "javascript:alert(1)", true},
      {"withapp", "/usr/bin/browser", "url", "javascript:alert(1)", true},
      {"web", std::nullopt, "url", "https://example.com/javascript:x", false},
      {"file", "/usr/bin/editor", "file", "/home/me/data:1", false},
  };
  std::vector<WorkspaceItem> entries;
  for (const auto& c : cases) {
    auto w = testing::launch_item("open", c.app, c.kind, c.target, c.id);
    // Items with a program get a match_app that no window carries, so they cannot be taken for
    // already open and must reach the address check or the launcher.
    w.match_app = c.app ? std::optional<std::string>("nothing-runs-this") : std::nullopt;
    entries.push_back(w);
  }
  auto out = launch_items(launcher, lister, entries);
  ASSERT_EQ(out.results.size(), std::size(cases));
  std::vector<std::string> launched;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto& r = out.results[i];
    EXPECT_EQ(r.item_id, c.id);
    if (c.refused) {
      EXPECT_EQ(r.result, "failed") << c.id;
      // The message quotes the target after trimming, so the expected text is built with the same
      // helper instead of being written out.
      EXPECT_EQ(r.message, "'" + trim_white_space(c.target) + "' is not a web address") << c.id;
    } else {
      EXPECT_EQ(r.result, "launched") << c.id;
      launched.push_back(c.id);
    }
  }
  // A failed result alone would not show that the target was held back; this compares what the
  // launcher really received, in order.
  EXPECT_EQ(launcher.launched(), launched);
}

// ---- Settling held launches ----

struct Settling : Launching {
  void SetUp() override {
    // The override replaces the base SetUp, so it must be called first: it creates the items and
    // links 1 to 4 that CMD, at 5, comes after.
    Launching::SetUp();
    put_item(app, "CMD", "command", std::nullopt, std::nullopt, "make");
    link_task(app, "l5", task, "CMD", 5);
    // The same effect shows up in two ways: when the workspace is opened it makes CMD held, and
    // when CMD is chosen while settling it gives already_open.
    fake_launcher(app).set_effect_for_target("make", LaunchEffect::AlreadyRunning);
  }

  // Opens the workspace and returns the launch id. Each call stores another record, so a test that
  // calls it twice has two unless the first was settled.
  std::string held_launch() {
    auto record = open_task();
    EXPECT_EQ(pending(record), (std::vector<std::string>{"HELD", "CMD"}));
    return record["launch_id"];
  }

  testing::CallResult resolve(const std::string& id, Json chosen) {
    return app.call("launch_resolve", {{"launchId", id}, {"openItemIds", std::move(chosen)}});
  }
};

TEST_F(Settling, UnchosenItemsCountAsOpenAndTheRecordLeaves) {
  auto id = held_launch();
  int before = fake_launcher(app).launch_count();
  auto r = resolve(id, Json::array());
  ASSERT_TRUE(r.ok) << r.value;
  // The settled items are appended to the earlier results in held order, so the first three
  // entries are the ones decided when the workspace was opened.
  EXPECT_EQ(results(r.value), (std::vector<std::string>{"FAILS failed (file not found)", "OPEN already_open",
                                                         "STARTS launched", "HELD already_open", "CMD already_open"}));
  EXPECT_EQ(r.value["pending"], Json::array());
  EXPECT_EQ(fake_launcher(app).launch_count(), before);
  EXPECT_TRUE(r.events.empty());
  // Settling takes the record out of the state, so a second attempt with the same id finds
  // nothing.
  EXPECT_EQ(resolve(id, Json::array()).value, Json({{"code", "not_found"}, {"message", "pending launch not found"}}));
}

TEST_F(Settling, ChosenItemsLaunchInHeldOrder) {
  auto id = held_launch();
  auto r = resolve(id, {"CMD", "HELD"});
  ASSERT_TRUE(r.ok) << r.value;
  auto all = results(r.value);
  // Skips the three results decided on opening. The choice names CMD first, but HELD still leads
  // because the held order counts.
  EXPECT_EQ(std::vector<std::string>(all.begin() + 3, all.end()),
            (std::vector<std::string>{"HELD launched", "CMD already_open"}));  // CMD still ran

  auto second = held_launch();
  fake_launcher(app).set_effect_for_target("https://a.example", std::string("no browser"));
  auto one = resolve(second, {"HELD"});
  all = results(one.value);
  // CMD was not chosen this time, so it counts as open without being handed to the launcher; the
  // failure of HELD does not affect it.
  EXPECT_EQ(std::vector<std::string>(all.begin() + 3, all.end()),
            (std::vector<std::string>{"HELD failed (no browser)", "CMD already_open"}));
}

TEST_F(Settling, OnlyHeldItemsMayBeChosen) {
  auto id = held_launch();
  // Braces build JSON arrays here, even around one id. The cases are a repeated id, an item
  // already decided in this launch, and a held id in the wrong letter case.
  for (const Json& bad : {Json{"HELD", "HELD"}, Json{"OPEN"}, Json{"held"}}) {
    auto r = resolve(id, bad);
    EXPECT_EQ(r.value, Json({{"code", "invalid"}, {"message", "only held items may be chosen"}})) << bad;
  }
  // A rejected choice must leave the record in place, or the valid choice that follows would find
  // nothing to settle.
  EXPECT_EQ(held_launches(app), 1u);
  EXPECT_TRUE(resolve(id, {"HELD"}).ok);
  EXPECT_TRUE(app.call("launch_resolve", {{"launchId", id}}).refused());
}

TEST_F(Settling, ACrashWhileSettlingLosesTheRecord) {
  auto id = held_launch();
  fake_launcher(app).throw_on_launch("boom");
  auto r = resolve(id, {"HELD"});
  EXPECT_EQ(r.error_code(), "internal");
  // The record is taken out before the launcher is called and is not put back after an exception,
  // so the launch cannot be settled again.
  EXPECT_EQ(held_launches(app), 0u);
}

TEST_F(Settling, PendingLaunchesAreListedOldestFirst) {
  auto first = held_launch();
  // Moves the clock by one millisecond so that the two launches have different times.
  app.clock().advance(1);
  auto second = held_launch();
  auto listed = app.call("launch_pending").value;
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["launch_id"], first);
  EXPECT_EQ(listed[1]["launch_id"], second);
}

// ---- The launch of a session's workspace ----

constexpr const char* kSession = "01HSESSION0000000000000001";

// Opens a session on the task in the database and in memory, as session_start leaves it.
void open_session(TestApp& app, const std::string& session_id, const std::string& task_id) {
  int64_t now = app.clock().now_ms();
  run_sql(app,
          "INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)"
          " VALUES (?1, ?2, 'open', ?3, ?3, ?3, ?3)",
          {session_id, task_id, now});
  run_sql(app,
          "INSERT INTO session_segment (id, session_id, started_at, created_at, updated_at) VALUES (?1, ?2, ?3, ?3, ?3)",
          {session_id + "-seg", session_id, now});
  // Sessions holds at most one active session, so the assignment below replaces any earlier one,
  // while the earlier rows stay in the database. The lock is released when the function returns.
  auto s = app.host().state().get<Sessions>()->lock();
  ActiveSession a;
  a.record.id = session_id;
  a.record.task_id = task_id;
  a.record.mode = "open";
  a.record.started_at = now;
  a.record.last_heartbeat = now;
  // The mark that completion has to clear; the tests below start from it being set.
  a.launching = true;
  *s = a;
}

struct SessionLaunch : Settling {
  std::vector<WorkspaceItem> entries() {
    // The connection is given back on return, before the launch starts and needs the database
    // itself.
    auto conn = app.db().lock();
    auto e = enabled_workspace_entries(*conn, task);
    EXPECT_TRUE(e.ok());
    return e.ok() ? *e : std::vector<WorkspaceItem>{};
  }

  void run() { run(entries()); }
  // Takes the entries as an argument so that a test can read them, change the database and only
  // then launch. Earlier events are dropped first, so what take_events returns afterwards comes
  // from this launch. State and events are to be checked after pump.
  void run(std::vector<WorkspaceItem> read) {
    app.host().take_events();
    session_launch_task(app.host(), kSession, task, std::move(read), app.platform().launcher, app.platform().lister);
    app.host().pump();
  }

  // Returns a copy and releases the lock at once, so a test can look at the session between steps.
  std::optional<ActiveSession> active() { return *app.host().state().get<Sessions>()->lock(); }
};

TEST_F(SessionLaunch, CompletionClearsLaunchingAndAnnouncesTheRecord) {
  open_session(app, kSession, task);
  app.clock().advance(2000);
  run();
  ASSERT_TRUE(active());
  EXPECT_FALSE(active()->launching);
  auto events = app.host().take_events();
  // The launch record is announced before the state, and the state already says running because
  // the launching mark was cleared by then.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "session://launch");
  EXPECT_EQ(events[0].payload["session_id"], kSession);
  EXPECT_EQ(events[0].payload["task_id"], task);
  EXPECT_EQ(pending(events[0].payload), (std::vector<std::string>{"HELD", "CMD"}));
  EXPECT_EQ(events[1].name, "session://state");
  EXPECT_EQ(events[1].payload["state"], "running");
  // The clock moved 2000 ms after started_at, which the tray below shows as 0:02.
  EXPECT_EQ(events[1].payload["elapsed_ms"], 2000);
  auto tray = app.host().tray()->items();
  EXPECT_EQ(tray[0].text, "t \u00b7 0:02");  // the tray names the session's task and its time
  EXPECT_TRUE(tray[0].enabled);
  EXPECT_EQ(held_launches(app), 1u);

  // Settling it while the session is open tells the session's pages.
  auto settled = resolve(events[0].payload["launch_id"], {"HELD"});
  ASSERT_TRUE(settled.ok) << settled.value;
  // The event carries the whole settled record, the same value the caller gets.
  EXPECT_EQ(settled.event_names(), std::vector<std::string>{"session://launch"});
  EXPECT_EQ(settled.events[0].payload, settled.value);
}

TEST_F(SessionLaunch, AStoppedOrReplacedSessionDropsTheResults) {
  open_session(app, kSession, task);
  // The hook runs while the launch lists the windows, so the session ends between the start of the
  // launch and its completion.
  fake_lister(app).on_list([&] { app.host().state().get<Sessions>()->lock()->reset(); });
  run();
  EXPECT_TRUE(app.host().take_events().empty());
  EXPECT_EQ(held_launches(app), 0u);

  // Another session started meanwhile keeps its own launching mark.
  fake_lister(app).on_list([&] {
    auto s = app.host().state().get<Sessions>()->lock();
    ActiveSession other;
    other.record.id = "01HSESSION0000000000000002";
    other.record.task_id = task;
    other.launching = true;
    *s = other;
  });
  run();
  // Completion goes by session id. The session now in memory has another one, so its mark stays
  // set and the finished launch is neither announced nor stored.
  EXPECT_TRUE(active()->launching);
  EXPECT_TRUE(app.host().take_events().empty());
  EXPECT_EQ(held_launches(app), 0u);
}

TEST_F(SessionLaunch, HeldLaunchesOfAStoppedSessionGoButWorkspaceLaunchesStay) {
  auto workspace_launch = held_launch();
  open_session(app, kSession, task);
  run();
  // One record from the workspace command, without a session id, and one that belongs to kSession.
  EXPECT_EQ(held_launches(app), 2u);
  // What a session stop does to the held launches.
  app.host().state().get<Sessions>()->lock()->reset();
  // With no session to keep, each record that names a session is dropped, and the one without a
  // session id stays.
  keep_session_launches(*app.host().state().get<Launches>(), std::nullopt);
  auto listed = app.call("launch_pending").value;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["launch_id"], workspace_launch);
  // Settling a workspace launch says nothing to the pages, session or not.
  open_session(app, "01HSESSION0000000000000003", task);
  auto settled = resolve(workspace_launch, Json::array());
  ASSERT_TRUE(settled.ok);
  EXPECT_TRUE(settled.events.empty());
}

TEST_F(SessionLaunch, AStatusThatCannotBeBuiltIsReported) {
  open_session(app, kSession, task);
  auto read = entries();  // read at the start, before the task's row went bad
  // The update itself goes through; the bad value is met only when completion reads the task to
  // build the status.
  run_sql(app, "UPDATE task SET planned_minutes = 'x' WHERE id = ?1", {task});
  ::testing::internal::CaptureStderr();
  run(read);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("session launch completion: database error: "), std::string::npos) << err;
  // The mark is cleared even though the status fails, so the session does not stay in the
  // launching state. The record is not stored, as no event told anyone about it.
  EXPECT_FALSE(active()->launching);
  EXPECT_TRUE(app.host().take_events().empty());
  EXPECT_EQ(held_launches(app), 0u);
}

TEST_F(SessionLaunch, ACrashedLaunchStillEndsTheLaunchingState) {
  open_session(app, kSession, task);
  fake_launcher(app).throw_on_launch("boom");
  ::testing::internal::CaptureStderr();
  run();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("session launch completion: blocking task panicked: boom"), std::string::npos) << err;
  EXPECT_FALSE(active()->launching);
  auto events = app.host().take_events();
  // There is no record to announce after an exception, so the state event comes alone.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "session://state");
  EXPECT_EQ(events[0].payload["state"], "running");
}

TEST_F(SessionLaunch, SettlingAfterTheSessionMovedOnEmitsNothing) {
  open_session(app, kSession, task);
  run();
  std::string id = app.call("launch_pending").value[0]["launch_id"];
  // A newer session whose stop-and-start left this record behind (only keep drops it).
  open_session(app, "01HSESSION0000000000000004", task);
  auto r = resolve(id, Json::array());
  ASSERT_TRUE(r.ok) << r.value;
  // The record names kSession while another session is open, so the pages of the new session hear
  // nothing about it.
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM session"), 2);
}

}  // namespace
}  // namespace velkin
