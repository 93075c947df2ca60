#pragma once

#include "commands/dispatch.h"

namespace velkin {

// Settings
CommandReply cmd_settings_get(CommandContext& ctx);
CommandReply cmd_settings_set(CommandContext& ctx);

}  // namespace velkin
