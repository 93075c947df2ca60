#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "lib/json.h"
#include "lib/json_text.h"
#include "lib/result.h"

namespace velkin {

// A task's fields, texts held as `Text`; the field order is the JSON key order.
template <class Text>
struct TaskFields {
  Text id;
  Text title;
  std::optional<Text> project_id;
  std::optional<Text> scheduled_date;
  double day_order = 0;
  std::optional<Text> review_left_date;
  std::optional<Text> overdue_dismissed_for;
  std::optional<Text> recurrence_id;
  std::optional<Text> occurrence_date;
  std::optional<Text> notes;
  Text status = "todo";
  double sort_order = 0;
  std::optional<int64_t> planned_minutes;
  std::optional<Text> next_step;
  std::optional<int64_t> completed_at;
  int64_t created_at = 0;
  int64_t updated_at = 0;

  bool operator==(const TaskFields&) const = default;
};

// One task as every task command returns it.
struct Task : TaskFields<std::string> {};

// A task row as the statement holds it, for writing rows straight out: its texts are the
// statement's own, valid until the next step.
struct TaskRowView : TaskFields<std::string_view> {};

// Every statement that reads or inserts whole tasks names its columns through this
// one list, so the positions map_task_row reads by hold for all of them.
inline constexpr std::string_view kTaskColumns =
    "id, title, notes, status, sort_order, planned_minutes, next_step, completed_at, created_at, updated_at, "
    "project_id, scheduled_date, day_order, review_left_date, recurrence_id, occurrence_date, overdue_dismissed_for";

Task map_task_row(const Row& row);
// The row without a copy of its texts.
void read_task_row(const Row& row, TaskRowView& task);
// Every row of a query over kTaskColumns, in row order; the first bad row fails it all.
Result<std::vector<Task>> collect_task_rows(Connection& conn, std::string_view sql, const SqlParams& params);

Result<std::optional<Task>> get_task(Connection& conn, const std::string& id);
// The task, or NotFound "task".
Result<Task> task_required(Connection& conn, const std::string& id);
// Every open task by sort_order, then id.
Result<std::vector<Task>> open_tasks(Connection& conn);
// The open tasks planned on a day before `day`, in no set order: found along an index of the
// open tasks' days, never the long list of past days' closed tasks nor the open tasks of
// later days or none.
Result<std::vector<Task>> open_tasks_planned_before(Connection& conn, const std::string& day);
// False when the skip flag is set and the occurrence already has its task.
Result<bool> insert_task(Connection& conn, const Task& task, bool skip_duplicate_occurrence);
// Writes back all but created_at, recurrence_id, occurrence_date and overdue_dismissed_for;
// callers set updated_at themselves. A missing row changes nothing and is no error.
Status update_task_row(Connection& conn, const Task& task);
// Highest sort_order of the project's tasks (of no project for none), every status counted.
Result<std::optional<double>> max_task_sort_order(Connection& conn, const std::optional<std::string>& project_id);
// Where a task appended to that project's list goes.
Result<double> task_list_end(Connection& conn, const std::optional<std::string>& project_id);
// Marks the task changed; an unknown id changes nothing.
Status touch_task(Connection& conn, const std::string& id, int64_t now);
// Deletes the task row (its checklist, blocks, links and sessions go by cascade); the rows deleted.
Result<int64_t> delete_task_row(Connection& conn, const std::string& id);

// Trimmed of white space at both ends; Invalid "title must not be empty" when nothing is left.
Result<std::string> clean_task_title(std::string_view text);

Json serialize_task(const Task& task);
Json serialize_tasks(const std::vector<Task>& tasks);
// The same texts as dump_json of serialize_task and serialize_tasks, written directly.
void write_task_json(JsonText& out, const Task& task);
void write_task_json(JsonText& out, const TaskRowView& task);
// The same object left open after its last member, for records that add members of their own.
void write_task_json_open(JsonText& out, const TaskRowView& task);
std::string tasks_json_text(const std::vector<Task>& tasks);

}  // namespace velkin
