#include "tasks/task_store.h"

#include "lib/json_text.h"
#include "lib/sort_order.h"
#include "lib/white_space.h"

namespace velkin {

namespace {

std::string select_tasks(std::string_view rest) {
  std::string sql = "SELECT ";
  sql += kTaskColumns;
  sql += " FROM task";
  sql += rest;
  return sql;
}

}  // namespace

namespace {

void read_text(const Row& r, int i, std::string& out) { out.assign(r.text_view(i)); }
void read_text(const Row& r, int i, std::string_view& out) { out = r.text_view(i); }

void read_opt_text(const Row& r, int i, std::optional<std::string>& out) {
  auto v = r.opt_text_view(i);
  if (v) out.emplace(*v);
  else out.reset();
}
void read_opt_text(const Row& r, int i, std::optional<std::string_view>& out) { out = r.opt_text_view(i); }

// The one place of the columns' positions (kTaskColumns), for tasks and row views alike.
template <class T>
void read_task_columns(const Row& r, T& t) {
  read_text(r, 0, t.id);
  read_text(r, 1, t.title);
  read_opt_text(r, 2, t.notes);
  read_text(r, 3, t.status);
  t.sort_order = r.f64(4);
  t.planned_minutes = r.opt_i64(5);
  read_opt_text(r, 6, t.next_step);
  t.completed_at = r.opt_i64(7);
  t.created_at = r.i64(8);
  t.updated_at = r.i64(9);
  read_opt_text(r, 10, t.project_id);
  read_opt_text(r, 11, t.scheduled_date);
  t.day_order = r.f64(12);
  read_opt_text(r, 13, t.review_left_date);
  read_opt_text(r, 14, t.recurrence_id);
  read_opt_text(r, 15, t.occurrence_date);
  read_opt_text(r, 16, t.overdue_dismissed_for);
}

}  // namespace

void read_task_row(const Row& r, TaskRowView& t) { read_task_columns(r, t); }

Task map_task_row(const Row& r) {
  Task t;
  read_task_columns(r, t);
  return t;
}

Result<std::vector<Task>> collect_task_rows(Connection& conn, std::string_view sql, const SqlParams& params) {
  return conn.query_all<Task>(sql, params, map_task_row);
}

Result<std::optional<Task>> get_task(Connection& conn, const std::string& id) {
  return conn.query_optional<Task>(select_tasks(" WHERE id = ?1"), {id}, map_task_row);
}

Result<Task> task_required(Connection& conn, const std::string& id) {
  VK_ASSIGN(auto task, get_task(conn, id));
  if (!task) return AppError::not_found("task");
  return std::move(*task);
}

Result<std::vector<Task>> open_tasks(Connection& conn) {
  return collect_task_rows(conn, select_tasks(" WHERE status = 'todo' ORDER BY sort_order, id"), {});
}

Result<std::vector<Task>> open_tasks_planned_before(Connection& conn, const std::string& day) {
  // Along the open tasks' days (idx_q_task_open_day): the rows before the day, not every open one.
  return collect_task_rows(
      conn, select_tasks(" INDEXED BY idx_q_task_open_day WHERE status = 'todo' AND scheduled_date < ?1"), {day});
}

Result<bool> insert_task(Connection& conn, const Task& t, bool skip_duplicate_occurrence) {
  std::string sql = "INSERT INTO task (";
  sql += kTaskColumns;
  sql += ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)";
  if (skip_duplicate_occurrence) sql += " ON CONFLICT(recurrence_id,occurrence_date) DO NOTHING";
  VK_ASSIGN(int64_t changed,
            conn.execute(sql, {t.id, t.title, t.notes, t.status, t.sort_order, t.planned_minutes, t.next_step,
                               t.completed_at, t.created_at, t.updated_at, t.project_id, t.scheduled_date, t.day_order,
                               t.review_left_date, t.recurrence_id, t.occurrence_date, t.overdue_dismissed_for}));
  return changed > 0;
}

Status update_task_row(Connection& conn, const Task& t) {
  VK_TRY(conn.execute(
      "UPDATE task SET title = ?2, notes = ?3, status = ?4, sort_order = ?5, "
      "planned_minutes = ?6, next_step = ?7, completed_at = ?8, updated_at = ?9, project_id = ?10, "
      "scheduled_date = ?11, day_order = ?12, review_left_date = ?13 WHERE id = ?1",
      {t.id, t.title, t.notes, t.status, t.sort_order, t.planned_minutes, t.next_step, t.completed_at, t.updated_at,
       t.project_id, t.scheduled_date, t.day_order, t.review_left_date}));
  return {};
}

Result<std::optional<double>> max_task_sort_order(Connection& conn, const std::optional<std::string>& project_id) {
  // IS lets a NULL project match the tasks without one.
  VK_ASSIGN(auto max, conn.query_optional<std::optional<double>>("SELECT MAX(sort_order) FROM task WHERE project_id IS ?1",
                                                                  {project_id},
                                                                  [](const Row& r) { return r.opt_f64(0); }));
  if (!max) return std::optional<double>();
  return *max;
}

Result<double> task_list_end(Connection& conn, const std::optional<std::string>& project_id) {
  VK_ASSIGN(auto max, max_task_sort_order(conn, project_id));
  return max ? *max + kOrderStep : kOrderStep;
}

Status touch_task(Connection& conn, const std::string& id, int64_t now) {
  VK_TRY(conn.execute("UPDATE task SET updated_at=?2 WHERE id=?1", {id, now}));
  return {};
}

Result<int64_t> delete_task_row(Connection& conn, const std::string& id) {
  return conn.execute("DELETE FROM task WHERE id = ?1", {id});
}

Result<std::string> clean_task_title(std::string_view text) {
  std::string title = trim_white_space(text);
  if (title.empty()) return AppError::invalid("title must not be empty");
  return title;
}

Json serialize_task(const Task& t) {
  Json j = Json::object();
  // Long lists have thousands of these: no regrowth of the member list.
  j.get_ref<Json::object_t&>().reserve(17);
  j["id"] = t.id;
  j["title"] = t.title;
  j["project_id"] = json_opt(t.project_id);
  j["scheduled_date"] = json_opt(t.scheduled_date);
  j["day_order"] = t.day_order;
  j["review_left_date"] = json_opt(t.review_left_date);
  j["overdue_dismissed_for"] = json_opt(t.overdue_dismissed_for);
  j["recurrence_id"] = json_opt(t.recurrence_id);
  j["occurrence_date"] = json_opt(t.occurrence_date);
  j["notes"] = json_opt(t.notes);
  j["status"] = t.status;
  j["sort_order"] = t.sort_order;
  j["planned_minutes"] = json_opt(t.planned_minutes);
  j["next_step"] = json_opt(t.next_step);
  j["completed_at"] = json_opt(t.completed_at);
  j["created_at"] = t.created_at;
  j["updated_at"] = t.updated_at;
  return j;
}

namespace {

// Member for member as serialize_task, all but the closing brace.
template <class T>
void write_task_fields(JsonText& out, const T& t) {
  out.raw("{\"id\":");
  out.string(t.id);
  out.raw(",\"title\":");
  out.string(t.title);
  out.raw(",\"project_id\":");
  out.string_or_null(t.project_id);
  out.raw(",\"scheduled_date\":");
  out.string_or_null(t.scheduled_date);
  out.raw(",\"day_order\":");
  out.number(t.day_order);
  out.raw(",\"review_left_date\":");
  out.string_or_null(t.review_left_date);
  out.raw(",\"overdue_dismissed_for\":");
  out.string_or_null(t.overdue_dismissed_for);
  out.raw(",\"recurrence_id\":");
  out.string_or_null(t.recurrence_id);
  out.raw(",\"occurrence_date\":");
  out.string_or_null(t.occurrence_date);
  out.raw(",\"notes\":");
  out.string_or_null(t.notes);
  out.raw(",\"status\":");
  out.string(t.status);
  out.raw(",\"sort_order\":");
  out.number(t.sort_order);
  out.raw(",\"planned_minutes\":");
  out.integer_or_null(t.planned_minutes);
  out.raw(",\"next_step\":");
  out.string_or_null(t.next_step);
  out.raw(",\"completed_at\":");
  out.integer_or_null(t.completed_at);
  out.raw(",\"created_at\":");
  out.integer(t.created_at);
  out.raw(",\"updated_at\":");
  out.integer(t.updated_at);
}

template <class T>
void write_task_members(JsonText& out, const T& t) {
  write_task_fields(out, t);
  out.put('}');
}

}  // namespace

void write_task_json(JsonText& out, const Task& t) { write_task_members(out, t); }
void write_task_json(JsonText& out, const TaskRowView& t) { write_task_members(out, t); }
void write_task_json_open(JsonText& out, const TaskRowView& t) { write_task_fields(out, t); }

std::string tasks_json_text(const std::vector<Task>& tasks) {
  return json_array_text(tasks, 480, write_task_members<Task>);
}

Json serialize_tasks(const std::vector<Task>& tasks) {
  return json_array(tasks, serialize_task);
}

}  // namespace velkin
