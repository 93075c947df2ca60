#pragma once

#include <vector>

#include "board/review.h"
#include "board/schedule_undo.h"
#include "commands/args.h"
#include "lib/json.h"

namespace velkin {

Decoded<std::vector<ReviewChoice>> read_review_choices(const Json& v);
// A list of blocks as the page sends them back: every element with all seven fields.
Decoded<std::vector<Block>> read_blocks(const Json& v);
// The undo record as a command argument; the three dates may be absent (null).
Decoded<ScheduleUndo> read_schedule_undo(const Json& v);

}  // namespace velkin
