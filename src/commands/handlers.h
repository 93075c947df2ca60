#pragma once

#include "commands/dispatch.h"

namespace velkin {

// Settings
CommandReply cmd_settings_get(CommandContext& ctx);
CommandReply cmd_settings_set(CommandContext& ctx);

// Export and deletion of all data
CommandReply cmd_data_export(CommandContext& ctx);
CommandReply cmd_data_delete_all(CommandContext& ctx);

// Tasks and checklists
CommandReply cmd_tasks_list(CommandContext& ctx);
CommandReply cmd_tasks_list_completed(CommandContext& ctx);
CommandReply cmd_task_create(CommandContext& ctx);
CommandReply cmd_task_update(CommandContext& ctx);
CommandReply cmd_task_complete(CommandContext& ctx);
CommandReply cmd_task_uncomplete(CommandContext& ctx);
CommandReply cmd_tasks_dismiss_overdue(CommandContext& ctx);
CommandReply cmd_task_delete(CommandContext& ctx);
CommandReply cmd_task_reorder(CommandContext& ctx);
CommandReply cmd_task_move_project(CommandContext& ctx);
CommandReply cmd_task_checklist(CommandContext& ctx);
CommandReply cmd_task_checklist_save(CommandContext& ctx);
CommandReply cmd_checklist_item_set_done(CommandContext& ctx);

// Projects
CommandReply cmd_projects_list(CommandContext& ctx);
CommandReply cmd_project_create(CommandContext& ctx);
CommandReply cmd_project_update(CommandContext& ctx);
CommandReply cmd_project_reorder(CommandContext& ctx);
CommandReply cmd_project_delete(CommandContext& ctx);

// Week board, time blocks and Undo
CommandReply cmd_board_week(CommandContext& ctx);
CommandReply cmd_task_schedule(CommandContext& ctx);
CommandReply cmd_time_blocks_day(CommandContext& ctx);
CommandReply cmd_time_block_create(CommandContext& ctx);
CommandReply cmd_time_block_update(CommandContext& ctx);
CommandReply cmd_time_block_delete(CommandContext& ctx);
CommandReply cmd_time_blocks_restore(CommandContext& ctx);
// Daily review and repeat rules
CommandReply cmd_review_pending(CommandContext& ctx);
CommandReply cmd_review_apply(CommandContext& ctx);
CommandReply cmd_recurrence_get(CommandContext& ctx);
CommandReply cmd_recurrence_set(CommandContext& ctx);
CommandReply cmd_recurrence_update_template(CommandContext& ctx);

// Focus sessions, history and statistics
CommandReply cmd_session_current(CommandContext& ctx);
CommandReply cmd_session_start(CommandContext& ctx);
CommandReply cmd_session_pause(CommandContext& ctx);
CommandReply cmd_session_resume(CommandContext& ctx);
CommandReply cmd_session_keep_going(CommandContext& ctx);
CommandReply cmd_session_idle_response(CommandContext& ctx);
CommandReply cmd_session_stop(CommandContext& ctx);
CommandReply cmd_sessions_list(CommandContext& ctx);
CommandReply cmd_session_detail(CommandContext& ctx);
CommandReply cmd_stats_week(CommandContext& ctx);
CommandReply cmd_stats_task(CommandContext& ctx);

// Items, workspaces and launching
CommandReply cmd_workspace_get(CommandContext& ctx);
CommandReply cmd_workspace_save(CommandContext& ctx);
CommandReply cmd_project_workspace_get(CommandContext& ctx);
CommandReply cmd_project_workspace_save(CommandContext& ctx);
CommandReply cmd_workspace_open(CommandContext& ctx);
CommandReply cmd_project_workspace_open(CommandContext& ctx);
CommandReply cmd_launch_pending(CommandContext& ctx);
CommandReply cmd_launch_resolve(CommandContext& ctx);
CommandReply cmd_item_library(CommandContext& ctx);
CommandReply cmd_item_delete(CommandContext& ctx);
CommandReply cmd_items_status(CommandContext& ctx);

// Desktop integration
CommandReply cmd_open_windows_list(CommandContext& ctx);
CommandReply cmd_installed_apps(CommandContext& ctx);
CommandReply cmd_app_icon(CommandContext& ctx);
// Desktop shell
CommandReply cmd_app_open(CommandContext& ctx);
CommandReply cmd_app_quit_pending(CommandContext& ctx);
CommandReply cmd_app_quit_dismiss(CommandContext& ctx);
CommandReply cmd_app_stop_and_quit(CommandContext& ctx);
CommandReply cmd_session_request_stop(CommandContext& ctx);
CommandReply cmd_session_handoff_pending(CommandContext& ctx);
CommandReply cmd_session_handoff_dismiss(CommandContext& ctx);
CommandReply cmd_focusbar_resize(CommandContext& ctx);

// Updates
CommandReply cmd_update_status(CommandContext& ctx);
CommandReply cmd_update_install(CommandContext& ctx);

}  // namespace velkin
