#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/board_task.h"
#include "board/schedule_undo.h"
#include "db/connection.h"
#include "lib/clock.h"
#include "lib/json.h"
#include "tasks/task_store.h"

namespace velkin {

// One column of the week board.
struct BoardDay {
  std::string date;
  std::vector<BoardTask> tasks;
};

struct WeekBoard {
  std::vector<BoardDay> days;  // Monday first
  bool recurrences_changed = false;
};

// What a day move answers: the moved task and how to put it back.
struct ScheduleResult {
  Task task;
  ScheduleUndo undo;
};

// Every task of the day in board order, with its blocks on that day, checklist counts and rule.
Result<std::vector<BoardTask>> board_day_tasks(Connection& conn, const std::string& day);

// The seven days from a Monday, read in one transaction.
Result<WeekBoard> load_week_board(Connection& conn, const Clock& clock, const std::string& start_date);

// Moves an open task to a day (or off the board) between two open tasks of that day.
Result<ScheduleResult> schedule_task(Connection& conn, const Clock& clock, const std::string& id,
                                     const std::optional<std::string>& date,
                                     const std::optional<std::string>& before_id,
                                     const std::optional<std::string>& after_id);

Json board_days_json(const std::vector<BoardDay>& days);
Json schedule_result_json(const ScheduleResult& r);

}  // namespace velkin
