#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/clock.h"
#include "tasks/task_store.h"

namespace velkin {

// The neighbour's sort_order, checked to be another open task of the moved task's list.
Result<std::optional<double>> task_neighbour_order(Connection& conn, const Task& moved,
                                                   const std::optional<std::string>& neighbour_id);
Status set_task_sort_order(Connection& conn, const std::string& id, double value, int64_t now);
// Places the open task between its neighbours in its list, renumbering the list when
// they leave no room. Runs inside the caller's transaction.
Result<Task> reorder_task(Connection& conn, const Clock& clock, const std::string& id,
                          const std::optional<std::string>& before_id, const std::optional<std::string>& after_id);

// task_reorder and task_move_project, each in one transaction of its own.
Result<Task> reorder_task_in_list(Connection& conn, const Clock& clock, const std::string& id,
                                  const std::optional<std::string>& before_id,
                                  const std::optional<std::string>& after_id);
Result<Task> move_task_to_project(Connection& conn, const Clock& clock, const std::string& id,
                                  const std::optional<std::string>& project_id,
                                  const std::optional<std::string>& before_id,
                                  const std::optional<std::string>& after_id);

// The day order that puts a task last on the day (every status counted); 0 without a day.
Result<double> next_day_order(Connection& conn, const std::optional<std::string>& day);
// Every task of the day, whatever its status: open ones first, then by day_order, then id.
Result<std::vector<std::string>> day_task_ids(Connection& conn, const std::string& day);

}  // namespace velkin
