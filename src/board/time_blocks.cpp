/*
 * Lists, creates, changes and deletes the time blocks of tasks. A block carries its own day, so
 * planning one on another day first moves the task there and removes its blocks elsewhere, keeping
 * them in an undo record that restore_time_blocks can take. The writing functions open a
 * transaction, change the block row, touch the owning task with the same clock and commit last.
 * Minutes are checked against the grid before a transaction is opened.
 */
#include "board/time_blocks.h"

#include <algorithm>

#include "lib/ulid.h"
#include "projects/project.h"
#include "tasks/task_order.h"

namespace velkin {

Status check_block_grid(int64_t start_minute, int64_t end_minute) {
  // Bounds first: with start in [0, 1439] the sum below cannot overflow, whatever end is.
  if (start_minute < 0 || start_minute > 1439 || end_minute > 1440) return AppError::invalid(kGridMessage);
  // The latest block that passes is 1425 to 1440. A start of 1430 would need an end of at least
  // 1445, which the bound above has already refused.
  if (end_minute < start_minute + 15) return AppError::invalid(kGridMessage);
  if (start_minute % 15 != 0 || end_minute % 15 != 0) return AppError::invalid(kGridMessage);
  return {};
}

// Goes from the block id to its task and then searches that task's blocks, so both a missing owner
// and a missing block answer the same NotFound.
Result<Block> get_block(Connection& conn, const std::string& id) {
  VK_ASSIGN(auto task_id, block_task_id(conn, id));
  if (!task_id) return AppError::not_found("time block");
  VK_ASSIGN(auto blocks, blocks_of_task(conn, *task_id));
  for (auto& b : blocks) {
    if (b.id == id) return std::move(b);
  }
  return AppError::not_found("time block");
}

Result<std::vector<DayBlock>> time_blocks_of_day(Connection& conn, const std::string& date) {
  VK_TRY(parse_day(date));
  VK_ASSIGN(auto task_ids, task_ids_with_blocks_on(conn, date));
  std::vector<DayBlock> out;
  for (const auto& task_id : task_ids) {
    VK_ASSIGN(Task task, task_required(conn, task_id));
    // This value stays when the task has no project and also when project_color finds none for its
    // id.
    std::string color = "no-project";
    if (task.project_id) {
      VK_ASSIGN(auto project, project_color(conn, *task.project_id));
      if (project) color = std::move(*project);
    }
    VK_ASSIGN(auto blocks, blocks_of_task(conn, task_id));
    for (auto& b : blocks) {
      // A task can have blocks on other days, so the date is checked again here. Task and colour
      // are copied because several blocks of one task may share the day.
      if (b.date == date) out.push_back(DayBlock{std::move(b), task, color});
    }
  }
  // The rows were gathered task by task, so the day's order is made here; the id settles equal
  // starts and keeps the answer the same on every call.
  std::sort(out.begin(), out.end(), [](const DayBlock& a, const DayBlock& b) {
    if (a.block.start_minute != b.block.start_minute) return a.block.start_minute < b.block.start_minute;
    return a.block.id < b.block.id;
  });
  return out;
}

Result<CreatedBlock> create_time_block(Connection& conn, const Clock& clock, const std::string& task_id,
                                       const std::string& date, int64_t start_minute, int64_t end_minute) {
  // Both checks come before the task is looked up, the day before the grid.
  VK_TRY(parse_day(date));
  VK_TRY(check_block_grid(start_minute, end_minute));

  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Task task, task_required(conn, task_id));
  if (task.status != "todo") return AppError::invalid("only open tasks can be planned");
  const int64_t now = clock.now_ms();

  std::optional<ScheduleUndo> undo;
  // A task without a day also compares unequal to the date, so it takes this branch too.
  if (task.scheduled_date != date) {
    // Read before delete_blocks_off_day below, or there would be nothing left to put in the
    // record.
    VK_ASSIGN(auto old, blocks_of_task(conn, task.id));
    if (!old.empty()) {
      // The previous values are copied now because the task's fields are overwritten a few lines
      // down.
      undo.emplace();
      undo->previous_date = task.scheduled_date;
      undo->previous_order = task.day_order;
      undo->previous_review_date = task.review_left_date;
      undo->expected_date = date;
      undo->blocks = std::move(old);
    }
    VK_ASSIGN(task.day_order, next_day_order(conn, date));
    task.scheduled_date = date;
    task.review_left_date.reset();
    task.updated_at = now;
    VK_TRY(delete_blocks_off_day(conn, task.id, date));
    VK_TRY(update_task_row(conn, task));
  }

  Block block{new_ulid(now), task_id, date, start_minute, end_minute, now, now};
  VK_TRY(insert_block(conn, block));
  VK_TRY(touch_task(conn, task.id, now));
  // Repeats on the returned task what touch_task wrote to its row, so the caller sees the stored
  // time.
  task.updated_at = now;
  // Completed only here, because the record needs the new order and the new block. The block is
  // copied, as it is moved into the answer below.
  if (undo) {
    undo->expected_order = task.day_order;
    undo->expected_blocks = {block};
  }
  VK_TRY(tx.commit());
  return CreatedBlock{std::move(block), std::move(task), std::move(undo)};
}

Result<Block> update_time_block(Connection& conn, const Clock& clock, const std::string& id, int64_t start_minute,
                                int64_t end_minute) {
  VK_TRY(check_block_grid(start_minute, end_minute));
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Block block, get_block(conn, id));
  const int64_t now = clock.now_ms();
  // The struct gets the same minutes and time as the row, so it can be returned without reading it
  // again.
  block.start_minute = start_minute;
  block.end_minute = end_minute;
  block.updated_at = now;
  VK_TRY(update_block_minutes(conn, id, start_minute, end_minute, now));
  VK_TRY(touch_task(conn, block.task_id, now));
  VK_TRY(tx.commit());
  return block;
}

Status delete_time_block(Connection& conn, const Clock& clock, const std::string& id) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  // Read first because the task id is needed for touch_task after the row is gone.
  VK_ASSIGN(Block block, get_block(conn, id));
  VK_ASSIGN(int64_t deleted, delete_block_row(conn, id));
  if (deleted == 0) return AppError::not_found("time block");
  VK_TRY(touch_task(conn, block.task_id, clock.now_ms()));
  return tx.commit();
}

Json day_blocks_json(const std::vector<DayBlock>& blocks) {
  Json out = Json::array();
  for (const auto& d : blocks) {
    // The task and colour are added to the block's own object, next to its fields, not wrapped
    // around it.
    Json j = block_json(d.block);
    j["task"] = serialize_task(d.task);
    j["project_color"] = d.project_color;
    out.push_back(std::move(j));
  }
  return out;
}

Json created_block_json(const CreatedBlock& c) {
  Json j = Json::object();
  j["block"] = block_json(c.block);
  j["task"] = serialize_task(c.task);
  j["undo"] = c.undo ? schedule_undo_json(*c.undo) : Json(nullptr);
  return j;
}

}  // namespace velkin
