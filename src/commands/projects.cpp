#include "commands/args.h"
#include "commands/handle_state.h"
#include "commands/handlers.h"
#include "commands/project_records.h"
#include "db/db.h"
#include "launcher/launches.h"
#include "lib/clock.h"
#include "projects/project.h"
#include "session/notifier.h"
#include "session/session.h"

namespace velkin {

CommandReply cmd_projects_list(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return list_projects(conn); });
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(serialize_projects(*r));
}

namespace {

// The answer of a changing project command; the notifier runs with no lock held.
CommandReply respond_project(Host& host, const Result<Project>& r) {
  if (!r) return CommandReply::error(r.error());
  notify_tasks_changed(host);
  return CommandReply::success(serialize_project(*r));
}

}  // namespace

CommandReply cmd_project_create(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto name = a.text("name");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return create_project(conn, *clock, name); });
  return respond_project(ctx.host, r);
}

CommandReply cmd_project_update(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  auto patch = a.record<ProjectPatch>("patch", read_project_patch);
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return update_project(conn, *clock, id, patch); });
  return respond_project(ctx.host, r);
}

CommandReply cmd_project_reorder(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto id = a.text("id");
  auto before_id = a.opt_text("beforeId");
  auto after_id = a.opt_text("afterId");
  if (a.refused()) return a.refusal();

  auto r = with_db(*db, [&](Connection& conn) { return reorder_project(conn, *clock, id, before_id, after_id); });
  return respond_project(ctx.host, r);
}

CommandReply cmd_project_delete(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto id = a.text("id");
  if (a.refused()) return a.refusal();

  auto sessions = ctx.host.state().get<Sessions>();
  auto launches = ctx.host.state().get<Launches>();
  {
    // Sessions first, as the lock order wants; held until the project's launches are gone.
    std::optional<Sessions::Lock> s;
    if (sessions) s.emplace(sessions->lock());
    Status deleted = [&] {
      auto conn = db->lock();
      return delete_project_row(*conn, id);
    }();
    if (!deleted) return CommandReply::error(deleted.error());
    if (launches) remove_project_launches(*launches, id);
  }
  notify_tasks_changed(ctx.host);
  return CommandReply::success(nullptr);
}

}  // namespace velkin
