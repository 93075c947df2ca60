#include "commands/args.h"
#include "commands/handle_state.h"
#include "commands/handlers.h"
#include "commands/workspace_records.h"
#include "db/db.h"
#include "items/item.h"
#include "items/item_status.h"
#include "items/workspace.h"
#include "items/workspace_save.h"
#include "launcher/launch.h"
#include "launcher/launches.h"
#include "lib/clock.h"
#include "projects/project.h"
#include "session/notifier.h"
#include "session/session.h"
#include "tasks/task_store.h"

namespace velkin {

// ---- Workspaces ----

CommandReply cmd_workspace_get(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto task_id = a.text("taskId");
  if (a.refused()) return a.refusal();
  auto r = with_db(*db, [&](Connection& conn) { return task_workspace(conn, task_id); });
  return respond_workspace(r);
}

CommandReply cmd_project_workspace_get(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto project_id = a.text("projectId");
  if (a.refused()) return a.refusal();
  auto r = with_db(*db, [&](Connection& conn) { return project_workspace(conn, project_id); });
  return respond_workspace(r);
}

namespace {

CommandReply save_owner_workspace(CommandContext& ctx, OwnerKind kind, const char* owner_key) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto owner_id = a.text(owner_key);
  auto entries = a.record<std::vector<WorkspaceEntryInput>>("entries", read_workspace_entries);
  if (a.refused()) return a.refusal();
  auto r = with_db(*db, [&](Connection& conn) { return save_workspace(conn, *clock, kind, owner_id, entries); });
  // The notifier takes Sessions and Db itself, so it runs after Db is released.
  if (r) notify_tasks_changed(ctx.host);
  return respond_workspace(r);
}

// The bookkeeping after a workspace launch: the owner must still exist, then the
// record is made (and kept when it holds items) under Sessions and Db.
template <class OwnerCheck>
CommandReply finish_launch(Host& host, Db& db, const Clock& clock, Result<LaunchOutcome> outcome,
                           OwnerCheck owner_exists, const std::optional<std::string>& task_id,
                           const std::optional<std::string>& project_id) {
  if (!outcome) return CommandReply::error(outcome.error());
  auto sessions = handle_state<Sessions>(host, "Sessions");
  if (!sessions) return CommandReply::error(sessions.error());
  auto launches = handle_state<Launches>(host, "Launches");
  if (!launches) return CommandReply::error(launches.error());
  auto s = (*sessions)->lock();
  auto conn = db.lock();
  if (Status exists = owner_exists(*conn); !exists) return CommandReply::error(exists.error());
  LaunchRecord record = record_launch(**launches, clock, task_id, project_id, std::nullopt, std::move(*outcome));
  conn.unlock();
  s.unlock();
  return CommandReply::success(serialize_launch_record(record));
}

}  // namespace

CommandReply cmd_workspace_save(CommandContext& ctx) { return save_owner_workspace(ctx, OwnerKind::Task, "taskId"); }

CommandReply cmd_project_workspace_save(CommandContext& ctx) {
  return save_owner_workspace(ctx, OwnerKind::Project, "projectId");
}

// ---- Launching ----

CommandReply cmd_workspace_open(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto lister = a.state<WindowLister>("lister");
  auto launcher = a.state<Launcher>("launcher");
  auto task_id = a.text("taskId");
  if (a.refused()) return a.refusal();

  auto entries = with_db(*db, [&](Connection& conn) { return enabled_workspace_entries(conn, task_id); });
  if (!entries) return CommandReply::error(entries.error());
  // No lock is held while the desktop is looked at and programs start.
  auto outcome = run_blocking([&] { return launch_items(*launcher, *lister, *entries); });
  auto task_exists = [&](Connection& conn) -> Status {
    VK_ASSIGN(auto task, get_task(conn, task_id));
    if (!task) return AppError::not_found("task");
    return {};
  };
  return finish_launch(ctx.host, *db, *clock, std::move(outcome), task_exists, task_id, std::nullopt);
}

CommandReply cmd_project_workspace_open(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto lister = a.state<WindowLister>("lister");
  auto launcher = a.state<Launcher>("launcher");
  auto project_id = a.text("projectId");
  if (a.refused()) return a.refusal();

  auto entries = with_db(*db, [&](Connection& conn) { return project_workspace(conn, project_id); });
  if (!entries) return CommandReply::error(entries.error());
  auto outcome = run_blocking([&] { return launch_items(*launcher, *lister, *entries); });
  auto project_stays = [&](Connection& conn) -> Status {
    VK_ASSIGN(bool project, project_exists(conn, project_id));
    if (!project) return AppError::not_found("project");
    return {};
  };
  return finish_launch(ctx.host, *db, *clock, std::move(outcome), project_stays, std::nullopt, project_id);
}

CommandReply cmd_launch_pending(CommandContext& ctx) {
  Args a(ctx);
  auto launches = a.state<Launches>("launches");
  if (a.refused()) return a.refusal();
  return CommandReply::success(json_array(pending_launch_list(*launches), serialize_launch_record));
}

CommandReply cmd_launch_resolve(CommandContext& ctx) {
  Args a(ctx);
  auto launch_id = a.text("launchId");
  auto chosen = a.text_list("openItemIds");
  if (a.refused()) return a.refusal();
  Host& host = ctx.host;
  auto db = handle_state<Db>(host, "Db");
  if (!db) return CommandReply::error(db.error());
  auto clock = handle_state<Clock>(host, "Clock");
  if (!clock) return CommandReply::error(clock.error());
  auto sessions = handle_state<Sessions>(host, "Sessions");
  if (!sessions) return CommandReply::error(sessions.error());
  auto launches = handle_state<Launches>(host, "Launches");
  if (!launches) return CommandReply::error(launches.error());
  auto launcher = handle_state<Launcher>(host, "Launcher");
  if (!launcher) return CommandReply::error(launcher.error());

  // Taken out before anything starts, so two settlements of one launch cannot both run.
  auto taken = [&] {
    auto s = (*sessions)->lock();
    return take_pending_launch(**launches, launch_id, chosen);
  }();
  if (!taken) return CommandReply::error(taken.error());

  auto done = run_blocking(
      [&] { return launch_chosen_items(std::move(taken->record), taken->held, chosen, **launcher); });
  if (!done) return CommandReply::error(done.error());

  if (done->session_id) {
    auto s = (*sessions)->lock();
    auto conn = (*db)->lock();
    auto status = session_status(*s, *conn, (*clock)->now_ms());
    conn.unlock();
    if (!status) return CommandReply::error(status.error());
    if (status->session_id && *status->session_id == *done->session_id) {
      (void)host.emit("session://launch", serialize_launch_record(*done));
    }
  }
  return CommandReply::success(serialize_launch_record(*done));
}

// ---- The item library ----

CommandReply cmd_item_library(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  if (a.refused()) return a.refusal();
  auto conn = db->lock();
  auto library = library_items(*conn);
  if (!library) return CommandReply::error(library.error());
  Json out = library_json(*library);
  conn.unlock();
  return CommandReply::success(std::move(out));
}

CommandReply cmd_item_delete(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto item_id = a.text("itemId");
  if (a.refused()) return a.refusal();
  Status r = [&] {
    auto conn = db->lock();
    return delete_library_item(*conn, item_id);
  }();
  if (!r) return CommandReply::error(r.error());
  notify_tasks_changed(ctx.host);
  return CommandReply::success(nullptr);
}

// ---- Open status ----

CommandReply cmd_items_status(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto lister = a.state<WindowLister>("lister");
  auto launcher = a.state<Launcher>("launcher");
  auto task_ids = a.text_list("taskIds");
  auto project_ids = a.text_list("projectIds");
  if (a.refused()) return a.refusal();

  std::vector<OwnerEntries> tasks;
  std::vector<OwnerEntries> projects;
  Status read = [&]() -> Status {
    auto conn = db->lock();
    for (const auto& id : task_ids) {
      auto task = get_task(*conn, id);
      // A task that is gone, or cannot be read, has no statuses.
      if (!task || !*task) continue;
      VK_ASSIGN(auto entries, enabled_workspace_entries(*conn, id));
      tasks.emplace_back(id, std::move(entries));
    }
    for (const auto& id : project_ids) {
      VK_ASSIGN(bool project, project_exists(*conn, id));
      if (!project) continue;
      VK_ASSIGN(auto entries, project_workspace(*conn, id));
      projects.emplace_back(id, std::move(entries));
    }
    return {};
  }();
  if (!read) return CommandReply::error(read.error());

  auto statuses = run_blocking([&] { return items_status_task(tasks, projects, *lister, *launcher); });
  if (!statuses) return CommandReply::error(statuses.error());
  return CommandReply::success(item_statuses_json(*statuses));
}

}  // namespace velkin
