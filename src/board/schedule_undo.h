#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/args.h"
#include "db/repo_board.h"
#include "lib/json.h"

namespace velkin {

// What a day move changed: enough to put it back and to tell whether anything changed since.
struct ScheduleUndo {
  std::optional<std::string> previous_date;
  double previous_order = 0;
  std::optional<std::string> previous_review_date;
  std::optional<std::string> expected_date;
  double expected_order = 0;
  std::vector<Block> expected_blocks;  // the task's blocks right after the move
  std::vector<Block> blocks;           // its blocks before the move; empty when the day stayed

  bool operator==(const ScheduleUndo&) const = default;
};

Json schedule_undo_json(const ScheduleUndo& u);

// A list of blocks as the page sends them back: every element with all seven fields.
Decoded<std::vector<Block>> read_blocks(const Json& v);
// The undo record as a command argument; the three dates may be absent (null).
Decoded<ScheduleUndo> read_schedule_undo(const Json& v);

}  // namespace velkin
