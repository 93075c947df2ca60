#pragma once

#include "commands/dispatch.h"

namespace velkin {

// Settings
CommandReply cmd_settings_get(CommandContext& ctx);
CommandReply cmd_settings_set(CommandContext& ctx);

// Export and deletion of all data
CommandReply cmd_data_export(CommandContext& ctx);
CommandReply cmd_data_delete_all(CommandContext& ctx);

}  // namespace velkin
