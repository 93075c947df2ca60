#pragma once

#include <vector>

#include "commands/args.h"
#include "items/workspace.h"
#include "items/workspace_save.h"
#include "lib/json.h"

namespace velkin {

// A list of entries, each an object with the snake_case keys or an array of the seven
// values in declared order (the last, enabled, may be left off).
Decoded<std::vector<WorkspaceEntryInput>> read_workspace_entries(const Json& v);

CommandReply respond_workspace(const Result<std::vector<WorkspaceItem>>& r);

}  // namespace velkin
