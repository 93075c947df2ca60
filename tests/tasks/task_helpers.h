/*
 * Makes rows in a test's database and reads them back, partly through the app's commands and
 * partly by SQL on its connection. The SQL helpers take the database lock themselves and hold it
 * until they return. A failed step is reported to the running test, and the caller carries on.
 */
#pragma once

// Small helpers the task and project suites share: make rows through the commands,
// read them back directly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_app.h"

namespace velkin::testing {

inline const std::vector<std::string> kChanged = {"tasks://changed"};

// Creates a task through task_create and answers its JSON; fails the test otherwise.
inline Json make_task(TestApp& app, Json input) {
  auto r = app.call("task_create", {{"input", std::move(input)}});
  EXPECT_TRUE(r.ok) << dump_json(r.value);
  return r.value;
}

// A title inside extra is overwritten by the title argument.
inline std::string make_task_id(TestApp& app, const std::string& title, Json extra = Json::object()) {
  extra["title"] = title;
  return make_task(app, std::move(extra)).value("id", "");
}

inline std::string make_project_id(TestApp& app, const std::string& name) {
  auto r = app.call("project_create", {{"name", name}});
  EXPECT_TRUE(r.ok) << dump_json(r.value);
  return r.value.value("id", "");
}

// Only the id is bound as a parameter; the column name becomes part of the statement.
inline double task_column_f64(TestApp& app, const std::string& id, const std::string& column) {
  auto conn = app.db().lock();
  auto v = conn->query_optional<double>("SELECT " + column + " FROM task WHERE id = ?1", {id},
                                        [](const Row& r) { return r.f64(0); });
  EXPECT_TRUE(v.ok() && v->has_value()) << column << " of " << id;
  // EXPECT does not leave the function, so a failed read still has to return a number, here one
  // far from the orders the tests expect.
  return v.ok() && v->has_value() ? **v : -1e300;
}

// ASSERT needs a function returning void and leaves only this helper, so the calling test runs on
// after a failure.
inline void run_sql(TestApp& app, const std::string& sql, const SqlParams& params = {}) {
  auto conn = app.db().lock();
  auto r = conn->execute(sql, params);
  ASSERT_TRUE(r.ok()) << sql << ": " << display_app_error(r.error());
}

inline int64_t count(TestApp& app, const std::string& sql) {
  auto conn = app.db().lock();
  return count_rows(*conn, sql);
}

inline void add_block(TestApp& app, const std::string& id, const std::string& task_id, const std::string& date,
                      int start, int end) {
  run_sql(app,
          "INSERT INTO time_block (id, task_id, date, start_minute, end_minute, created_at, updated_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, 0, 0)",
          {id, task_id, date, start, end});
}

}  // namespace velkin::testing
