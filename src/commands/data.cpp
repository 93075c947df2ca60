#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "commands/args.h"
#include "lib/utf8_path.h"
#include "commands/handle_state.h"
#include "commands/handlers.h"
#include "data/all_tables.h"
#include "data/export_file.h"
#include "db/db.h"
#include "launcher/launches.h"
#include "lib/channel.h"
#include "lib/clock.h"
#include "session/notifier.h"
#include "session/session.h"
#include "session/session_control.h"
#include "shell/shell.h"
#include "tracker/tracker.h"

namespace velkin {

namespace {

// Dialog, activity flush, snapshot and file. Runs on a blocking thread.
Result<bool> export_to_file_task(Host& host) {
  auto main = host.window("main");
  if (!main) return AppError::not_found("main window");

  SaveDialogRequest request;
  if (main->native_handle().ok()) request.parent = main->label();
  request.filter_name = "JSON";
  request.extensions = {"json"};
  request.default_name = "velkin-export.json";
  std::optional<std::string> chosen = host.save_dialog(request);
  if (!chosen) return false;
  std::filesystem::path path = path_from_utf8(*chosen);

  VK_ASSIGN(auto db, handle_state<Db>(host, "Db"));
  VK_ASSIGN(auto clock, handle_state<Clock>(host, "Clock"));
  VK_ASSIGN(auto tracker, handle_state<Tracker>(host, "Tracker"));

  std::optional<ExportFile> file;
  {
    auto conn = db->lock();
    VK_TRY(flush_open_session_activity(*conn, *clock, *tracker));
    const int64_t now = clock->now_ms();
    VK_ASSIGN(auto created, ExportFile::create(path, now));
    file.emplace(std::move(created));
    // Rows go to the file as they are read, so memory stays small whatever the size; the
    // snapshot needs the one connection, so Db is held while they are written.
    VK_TRY(write_export_document(*conn, now, file->stream()));
  }
  // The flush to the disk and the rename happen without any lock.
  VK_TRY(file->commit());
  return true;
}

// Without a shell worker (it has ended, or there is no Shell) there is nothing to wait for.
void discard_unsaved_focusbar_position(Host& host) {
  auto shell = host.state().get<Shell>();
  if (!shell) return;
  auto [reply, answered] = StopChannel::make();
  if (!shell->messages.send(shell_message::Discard{std::move(reply)})) return;
  // Our sender went into the message, so a worker that ends without answering still releases us.
  (void)answered.recv();
}

// Deletes every row, switching start at login off first and back on when the deletion fails.
Status delete_rows_with_login_off(Connection& conn, LaunchAtLogin& login) {
  VK_ASSIGN(bool enabled, login.is_enabled());
  if (!enabled) return delete_all_rows(conn);
  VK_TRY(login.set_enabled(false));
  auto deleted = delete_all_rows(conn);
  if (deleted) return {};
  auto restored = login.set_enabled(true);
  if (!restored) {
    return AppError::internal(display_app_error(deleted.error()) +
                              "; restoring launch at login: " + display_app_error(restored.error()));
  }
  return deleted;
}

}  // namespace

CommandReply cmd_data_export(CommandContext& ctx) {
  auto r = export_to_file_task(ctx.host);
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(*r);
}

CommandReply cmd_data_delete_all(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto sessions = a.state<Sessions>("sessions");
  auto login = a.state<LaunchAtLogin>("login");
  if (a.refused()) return a.refusal();
  Host& host = ctx.host;
  auto launches = handle_state<Launches>(host, "Launches");
  if (!launches) return CommandReply::error(launches.error());

  // Before any lock: a focus-bar position saved after this would outlive the deletion.
  discard_unsaved_focusbar_position(host);

  auto status =
      run_session_change(host, [&](std::optional<ActiveSession>& s, Connection& conn) -> Result<SessionStatus> {
        VK_TRY(delete_rows_with_login_off(conn, *login));
        clear_launches(**launches);
        return reconcile_open_session(s, conn, *clock);
      });
  if (!status) return CommandReply::error(status.error());

  (void)host.set_theme(Theme::System);
  notify_tasks_changed(host);
  return CommandReply::success(nullptr);
}

}  // namespace velkin
