#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/block_store.h"
#include "board/schedule_undo.h"
#include "db/connection.h"
#include "lib/clock.h"
#include "lib/json.h"
#include "tasks/task_store.h"

namespace velkin {

inline constexpr const char* kGridMessage = "blocks must be on the 15-minute grid, at least 15 minutes, within the day";

// Start and end on the 15-minute grid, at least 15 minutes apart, within one day.
Status check_block_grid(int64_t start_minute, int64_t end_minute);

// One block of the day view, with its task and the task's project colour.
struct DayBlock {
  Block block;
  Task task;
  std::string project_color;  // "no-project" without a (known) project
};

struct CreatedBlock {
  Block block;
  Task task;
  std::optional<ScheduleUndo> undo;  // only when the block moved a task that had blocks
};

// The block, or NotFound "time block".
Result<Block> get_block(Connection& conn, const std::string& id);

// Every block of the day, by start_minute, then id.
Result<std::vector<DayBlock>> time_blocks_of_day(Connection& conn, const std::string& date);
// A new block for an open task; a task planned for another day (or none) moves to `date` first.
Result<CreatedBlock> create_time_block(Connection& conn, const Clock& clock, const std::string& task_id,
                                       const std::string& date, int64_t start_minute, int64_t end_minute);
Result<Block> update_time_block(Connection& conn, const Clock& clock, const std::string& id, int64_t start_minute,
                                int64_t end_minute);
Status delete_time_block(Connection& conn, const Clock& clock, const std::string& id);

Json day_blocks_json(const std::vector<DayBlock>& blocks);
Json created_block_json(const CreatedBlock& c);

}  // namespace velkin
