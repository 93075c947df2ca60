#pragma once

#include <optional>
#include <string>

#include "board/schedule_undo.h"
#include "db/db.h"
#include "lib/clock.h"
#include "tasks/task_store.h"

namespace velkin {

class Host;

// Puts a day move back while the task and its blocks are exactly as the move left them:
// the task returns to its previous day, order and review date and its deleted blocks are
// re-created as they were. Takes Db itself and announces the change after releasing it.
Result<Task> restore_time_blocks(Host& host, Db& db, const Clock& clock, const std::string& task_id,
                                 const std::optional<std::string>& date, const ScheduleUndo& undo);

}  // namespace velkin
