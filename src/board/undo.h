#pragma once

#include <optional>
#include <string>

#include "board/schedule_undo.h"
#include "db/connection.h"
#include "lib/clock.h"
#include "tasks/task_store.h"

namespace velkin {

// Puts a day move back while the task and its blocks are exactly as the move left them:
// the task returns to its previous day, order and review date and its deleted blocks are
// re-created as they were, in one transaction.
Result<Task> restore_time_blocks(Connection& conn, const Clock& clock, const std::string& task_id,
                                 const std::optional<std::string>& date, const ScheduleUndo& undo);

}  // namespace velkin
