#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/block_store.h"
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

}  // namespace velkin
