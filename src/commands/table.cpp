/*
 * Binds each command name to its run mode and its handler, in one table shared by the whole
 * program. The handlers all have one signature, taking a CommandContext and returning a
 * CommandReply, which lets functions from many files sit in the same vector. Async marks the data
 * export, the opening of workspaces, launch resolving, the item status check, the desktop queries
 * for windows, apps and icons, and the update install; the other rows are Sync. A Sync handler can
 * still start slow work of its own: session_start passes its launch to the host's spawn_blocking
 * and answers at once.
 */
#include "commands/handlers.h"

namespace velkin {

// Every command the pages can call: name, where it runs, handler.
const std::vector<CommandSpec>& command_table() {
  // Being a local static, the vector is built on the first call, and C++ guarantees that this
  // happens once even when threads race to it. A new command needs a handler visible through
  // commands/handlers.h and a row here. Each name equals its handler's name without the cmd_
  // prefix, and that pattern is worth keeping: the handlers share a type, so a row pairing
  // session_pause with cmd_session_resume would compile without complaint. Nothing in the vector
  // rejects a repeated name either; both rows would simply be stored.
  static const std::vector<CommandSpec> kTable = {
      // Application core
      {"settings_get", RunMode::Sync, cmd_settings_get},
      {"settings_set", RunMode::Sync, cmd_settings_set},
      {"data_export", RunMode::Async, cmd_data_export},
      {"data_delete_all", RunMode::Sync, cmd_data_delete_all},
      // Tasks, checklists and projects
      {"tasks_list", RunMode::Sync, cmd_tasks_list},
      {"tasks_list_completed", RunMode::Sync, cmd_tasks_list_completed},
      {"task_create", RunMode::Sync, cmd_task_create},
      {"task_update", RunMode::Sync, cmd_task_update},
      {"task_complete", RunMode::Sync, cmd_task_complete},
      {"task_uncomplete", RunMode::Sync, cmd_task_uncomplete},
      {"tasks_dismiss_overdue", RunMode::Sync, cmd_tasks_dismiss_overdue},
      {"task_delete", RunMode::Sync, cmd_task_delete},
      {"task_reorder", RunMode::Sync, cmd_task_reorder},
      {"task_move_project", RunMode::Sync, cmd_task_move_project},
      {"task_checklist", RunMode::Sync, cmd_task_checklist},
      {"task_checklist_save", RunMode::Sync, cmd_task_checklist_save},
      {"checklist_item_set_done", RunMode::Sync, cmd_checklist_item_set_done},
      {"projects_list", RunMode::Sync, cmd_projects_list},
      {"project_create", RunMode::Sync, cmd_project_create},
      {"project_update", RunMode::Sync, cmd_project_update},
      {"project_reorder", RunMode::Sync, cmd_project_reorder},
      {"project_delete", RunMode::Sync, cmd_project_delete},
      // Week board, time blocks and Undo
      {"board_week", RunMode::Sync, cmd_board_week},
      {"task_schedule", RunMode::Sync, cmd_task_schedule},
      {"time_blocks_day", RunMode::Sync, cmd_time_blocks_day},
      {"time_block_create", RunMode::Sync, cmd_time_block_create},
      {"time_block_update", RunMode::Sync, cmd_time_block_update},
      {"time_block_delete", RunMode::Sync, cmd_time_block_delete},
      {"time_blocks_restore", RunMode::Sync, cmd_time_blocks_restore},
      // Daily review and repeat rules
      {"review_pending", RunMode::Sync, cmd_review_pending},
      {"review_apply", RunMode::Sync, cmd_review_apply},
      {"recurrence_get", RunMode::Sync, cmd_recurrence_get},
      {"recurrence_set", RunMode::Sync, cmd_recurrence_set},
      {"recurrence_update_template", RunMode::Sync, cmd_recurrence_update_template},
      // Focus sessions, activity tracking and statistics
      {"session_current", RunMode::Sync, cmd_session_current},
      {"session_start", RunMode::Sync, cmd_session_start},
      {"session_pause", RunMode::Sync, cmd_session_pause},
      {"session_resume", RunMode::Sync, cmd_session_resume},
      {"session_keep_going", RunMode::Sync, cmd_session_keep_going},
      {"session_idle_response", RunMode::Sync, cmd_session_idle_response},
      {"session_stop", RunMode::Sync, cmd_session_stop},
      {"sessions_list", RunMode::Sync, cmd_sessions_list},
      {"session_detail", RunMode::Sync, cmd_session_detail},
      {"stats_week", RunMode::Sync, cmd_stats_week},
      {"stats_task", RunMode::Sync, cmd_stats_task},
      // Items, workspaces and launching
      {"workspace_get", RunMode::Sync, cmd_workspace_get},
      {"workspace_save", RunMode::Sync, cmd_workspace_save},
      {"project_workspace_get", RunMode::Sync, cmd_project_workspace_get},
      {"project_workspace_save", RunMode::Sync, cmd_project_workspace_save},
      {"workspace_open", RunMode::Async, cmd_workspace_open},
      {"project_workspace_open", RunMode::Async, cmd_project_workspace_open},
      {"launch_pending", RunMode::Sync, cmd_launch_pending},
      {"launch_resolve", RunMode::Async, cmd_launch_resolve},
      {"item_library", RunMode::Sync, cmd_item_library},
      {"item_delete", RunMode::Sync, cmd_item_delete},
      {"items_status", RunMode::Async, cmd_items_status},
      // Desktop integration
      {"open_windows_list", RunMode::Async, cmd_open_windows_list},
      {"installed_apps", RunMode::Async, cmd_installed_apps},
      {"app_icon", RunMode::Async, cmd_app_icon},
      // Desktop shell
      {"app_open", RunMode::Sync, cmd_app_open},
      {"app_quit_pending", RunMode::Sync, cmd_app_quit_pending},
      {"app_quit_dismiss", RunMode::Sync, cmd_app_quit_dismiss},
      {"app_stop_and_quit", RunMode::Sync, cmd_app_stop_and_quit},
      {"session_request_stop", RunMode::Sync, cmd_session_request_stop},
      {"session_handoff_pending", RunMode::Sync, cmd_session_handoff_pending},
      {"session_handoff_dismiss", RunMode::Sync, cmd_session_handoff_dismiss},
      {"focusbar_resize", RunMode::Sync, cmd_focusbar_resize},
      {"update_status", RunMode::Sync, cmd_update_status},
      {"update_install", RunMode::Async, cmd_update_install},
  };
  // The reference points at the static itself, so callers may keep it, or pointers to its rows,
  // after this call. It is const, so the set of commands stays fixed once built.
  return kTable;
}

}  // namespace velkin
