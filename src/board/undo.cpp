/*
 * Undoes a day move from the record that schedule_task or create_time_block produced. The record
 * is compared with the stored task and blocks, and a difference refuses the undo before anything
 * is written. The checks and the writes share one transaction.
 */
#include "board/undo.h"

#include <cmath>

#include "board/block_store.h"

namespace velkin {

namespace {

constexpr const char* kBadRecord = "invalid Undo date or order";
constexpr const char* kChanged = "task or time blocks changed; Undo is no longer available";

}  // namespace

Result<Task> restore_time_blocks(Connection& conn, const Clock& clock, const std::string& task_id,
                                 const std::optional<std::string>& date, const ScheduleUndo& undo) {
  // The record is checked against itself before anything is read.
  if (date) VK_TRY(parse_day(*date));
  // The day is passed both on its own and in the record, and the two must agree; both may be
  // absent for a task that had no day.
  if (undo.previous_date != date) return AppError::invalid(kBadRecord);
  if (!std::isfinite(undo.previous_order)) return AppError::invalid(kBadRecord);

  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Task task, task_required(conn, task_id));
  if (task.status != "todo") return AppError::invalid(kChanged);
  if (task.scheduled_date != undo.expected_date) return AppError::invalid(kChanged);
  if (!(task.day_order == undo.expected_order)) return AppError::invalid(kChanged);
  VK_ASSIGN(auto current, blocks_of_task(conn, task_id));
  // Vectors are equal only with the same blocks in the same order, so an added or removed block is
  // enough to refuse.
  if (current != undo.expected_blocks) return AppError::invalid(kChanged);

  // With no day to return to, a single block in the record is refused. This loop finishes before
  // the first write.
  for (const auto& b : undo.blocks) {
    if (!date || b.task_id != task_id || b.date != *date) {
      return AppError::invalid("block does not belong to this task and day");
    }
  }

  // Clears what the move left on the other day before the old blocks are inserted.
  VK_TRY(delete_blocks_off_day(conn, task_id, date));
  // The grid is not checked again: these are the blocks as they were stored.
  for (const auto& b : undo.blocks) VK_TRY(insert_block(conn, b));

  task.scheduled_date = undo.previous_date;
  task.day_order = undo.previous_order;
  task.review_left_date = undo.previous_review_date;
  // The edit time is not restored: the undo counts as a change of its own.
  task.updated_at = clock.now_ms();
  VK_TRY(update_task_row(conn, task));
  VK_TRY(tx.commit());
  return task;
}

}  // namespace velkin
