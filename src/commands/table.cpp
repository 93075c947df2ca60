#include "commands/handlers.h"

namespace velkin {

// Every command the pages can call: name, where it runs, handler.
const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> kTable = {
      // Application core
      {"settings_get", RunMode::Sync, cmd_settings_get},
      {"settings_set", RunMode::Sync, cmd_settings_set},
      {"data_export", RunMode::Async, cmd_data_export},
      {"data_delete_all", RunMode::Sync, cmd_data_delete_all},
  };
  return kTable;
}

}  // namespace velkin
