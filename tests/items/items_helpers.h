/*
 * Gives the suites their test data in two ways: rows inserted by SQL, which skip the program's
 * checks, and entries saved through the same calls the program answers. The rest reaches the fakes
 * behind a TestApp, builds a browser window for the lister and reads ids out of answers. Link rows
 * refer to tasks, projects and items by id, so tests create those first.
 */
#pragma once

// Rows and calls the item, workspace and launch suites share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "support/test_app.h"
#include "tasks/task_helpers.h"

namespace velkin::testing {

// An item row as stored, bypassing the save's checks (old or odd rows).
inline void put_item(TestApp& app, const std::string& id, const std::string& kind,
                     std::optional<std::string> app_path, std::optional<std::string> target_kind,
                     std::optional<std::string> target, int64_t created_at = 1,
                     std::optional<std::string> label = std::nullopt,
                     std::optional<std::string> match_app = std::nullopt) {
  // ?8 is bound once and used twice, so updated_at equals created_at. Optionals without a value
  // are passed on as they are, for columns that hold nothing.
  run_sql(app,
          "INSERT INTO item (id, kind, app_path, target_kind, target, label, match_app, created_at, updated_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
          {id, kind, app_path, target_kind, target, label, match_app, created_at});
}

// The link has an id of its own, apart from the item's, so one item can be linked from several
// tasks and projects.
inline void link_task(TestApp& app, const std::string& link_id, const std::string& task_id,
                      const std::string& item_id, double sort_order, bool enabled = true, int64_t created_at = 1) {
  run_sql(app,
          "INSERT INTO task_item (id, task_id, item_id, sort_order, enabled, created_at, updated_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
          {link_id, task_id, item_id, sort_order, enabled, created_at});
}

inline void link_project(TestApp& app, const std::string& link_id, const std::string& project_id,
                         const std::string& item_id, double sort_order, bool enabled = true,
                         int64_t created_at = 1) {
  run_sql(app,
          "INSERT INTO project_item (id, project_id, item_id, sort_order, enabled, created_at, updated_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
          {link_id, project_id, item_id, sort_order, enabled, created_at});
}

// A repeat rule of the task whose template links the item.
inline void link_repeat(TestApp& app, const std::string& rule_id, const std::string& item_id) {
  // OR IGNORE lets a rule take several items: calls with ("R", "A") and ("R", "B") leave one rule
  // R with the link rows RA and RB. The second call must not fail on the rule that is already
  // there.
  run_sql(app,
          "INSERT OR IGNORE INTO recurrence (id, freq, interval, start_date, generated_through, title, created_at,"
          " updated_at) VALUES (?1, 'daily', 1, '2024-03-01', '2024-03-01', 'r', 0, 0)",
          {rule_id});
  run_sql(app,
          "INSERT INTO recurrence_item (id, recurrence_id, item_id, sort_order, enabled) VALUES (?1, ?2, ?3, 0, 1)",
          {rule_id + item_id, rule_id, item_id});
}

// The cast is not checked, so it relies on the TestApp's platform holding the fake. The reference
// points into the platform and must not outlive the app; the same goes for the lister below.
inline FakeLauncher& fake_launcher(TestApp& app) { return static_cast<FakeLauncher&>(*app.platform().launcher); }
inline FakeWindowLister& fake_lister(TestApp& app) { return static_cast<FakeWindowLister&>(*app.platform().lister); }

// The address serves both as the title and as the detected target, which is marked as a guess and
// not as certain.
inline WindowInfo browser_window(const std::string& app_id, const std::string& url) {
  WindowInfo w;
  w.app_id = app_id;
  w.title = url;
  DetectedTarget d;
  d.value = url;
  d.kind = DetectedTarget::Kind::Url;
  d.confidence = DetectedTarget::Confidence::Guess;
  w.detected = d;
  return w;
}

// The item ids of a list of workspace or library JSON objects, in order.
inline std::vector<std::string> ids_of(const Json& list) {
  std::vector<std::string> out;
  // Takes "id" where the object has it, else "item_id". An object with neither gives an empty
  // string, so positions still match the list.
  for (const auto& e : list) out.push_back(e.value("id", e.value("item_id", "")));
  return out;
}

// The keys of extra are copied last, so they can add a field or replace one set here: {"label":
// "Docs"} adds a label, {"kind": "command"} would change the kind. The two builders below work the
// same way.
inline Json open_entry(const std::string& target_kind, const std::string& target, Json extra = Json::object()) {
  Json e = {{"kind", "open"}, {"target_kind", target_kind}, {"target", target}};
  for (auto& [k, v] : extra.items()) e[k] = v;
  return e;
}

inline Json app_entry(const std::string& app_path, Json extra = Json::object()) {
  Json e = {{"kind", "open"}, {"app_path", app_path}};
  for (auto& [k, v] : extra.items()) e[k] = v;
  return e;
}

// A command has no field of its own: its text goes into target, with no target_kind.
inline Json command_entry(const std::string& command, Json extra = Json::object()) {
  Json e = {{"kind", "command"}, {"target", command}};
  for (auto& [k, v] : extra.items()) e[k] = v;
  return e;
}

// Saves the task's workspace and fails the test when the save fails.
inline Json save_task_workspace(TestApp& app, const std::string& task_id, const Json& entries) {
  auto r = app.call("workspace_save", {{"taskId", task_id}, {"entries", entries}});
  // EXPECT_TRUE records the failure but does not stop the test, so after a failed save the caller
  // gets the error value back instead of the saved workspace.
  EXPECT_TRUE(r.ok) << dump_json(r.value);
  return r.value;
}

inline Json save_project_workspace(TestApp& app, const std::string& project_id, const Json& entries) {
  auto r = app.call("project_workspace_save", {{"projectId", project_id}, {"entries", entries}});
  EXPECT_TRUE(r.ok) << dump_json(r.value);
  return r.value;
}

}  // namespace velkin::testing
