#include "tasks/task_edit.h"

#include "board/block_store.h"
#include "lib/ulid.h"
#include "projects/project.h"
#include "tasks/task_order.h"

namespace velkin {

namespace {

Status check_planned_minutes(const std::optional<int64_t>& minutes) {
  if (minutes && *minutes < 1) return AppError::invalid("planned minutes must be positive");
  return {};
}

}  // namespace

Result<Task> create_task(Connection& conn, const Clock& clock, const NewTask& input) {
  if (input.scheduled_date) VK_TRY(parse_day(*input.scheduled_date));
  VK_ASSIGN(std::string title, clean_task_title(input.title));
  VK_TRY(check_planned_minutes(input.planned_minutes));
  if (input.project_id) {
    VK_ASSIGN(bool project, project_exists(conn, *input.project_id));
    if (!project) return AppError::not_found("project");
  }
  int64_t now = clock.now_ms();

  Task t;
  t.id = new_ulid(now);
  t.title = std::move(title);
  t.project_id = input.project_id;
  t.scheduled_date = input.scheduled_date;
  VK_ASSIGN(t.sort_order, task_list_end(conn, input.project_id));
  VK_ASSIGN(t.day_order, next_day_order(conn, input.scheduled_date));
  t.status = "todo";
  t.notes = input.notes;
  t.planned_minutes = input.planned_minutes;
  t.next_step = input.next_step;
  t.created_at = now;
  t.updated_at = now;
  VK_TRY(insert_task(conn, t, false));
  return t;
}

Result<Task> update_task(Connection& conn, const Clock& clock, const std::string& id, const TaskPatch& patch) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Task t, task_required(conn, id));

  if (patch.scheduled_date) {
    const auto& day = *patch.scheduled_date;
    if (!day) {
      if (t.scheduled_date) {
        t.day_order = 0;
        VK_TRY(delete_blocks_off_day(conn, t.id, std::nullopt));
        t.scheduled_date.reset();
        t.review_left_date.reset();
      }
    } else {
      VK_TRY(parse_day(*day));
      if (day != t.scheduled_date) {
        // Read while the row still has its old day, so the task lands after every task of the new one.
        VK_ASSIGN(t.day_order, next_day_order(conn, day));
        VK_TRY(delete_blocks_off_day(conn, t.id, day));
        t.scheduled_date = day;
        t.review_left_date.reset();
      }
    }
  }

  if (patch.project_id) {
    const auto& project = *patch.project_id;
    if (!project) {
      if (t.project_id) {
        VK_ASSIGN(t.sort_order, task_list_end(conn, std::nullopt));
        t.project_id.reset();
      }
    } else {
      VK_ASSIGN(bool found, project_exists(conn, *project));
      if (!found) return AppError::not_found("project");
      if (project != t.project_id) {
        VK_ASSIGN(t.sort_order, task_list_end(conn, project));
        t.project_id = project;
      }
    }
  }

  if (patch.title) {
    VK_ASSIGN(t.title, clean_task_title(*patch.title));
  }
  if (patch.notes) t.notes = *patch.notes;
  if (patch.planned_minutes) {
    VK_TRY(check_planned_minutes(*patch.planned_minutes));
    t.planned_minutes = *patch.planned_minutes;
  }
  if (patch.next_step) t.next_step = *patch.next_step;

  t.updated_at = clock.now_ms();
  VK_TRY(update_task_row(conn, t));
  VK_TRY(tx.commit());
  return t;
}

}  // namespace velkin
