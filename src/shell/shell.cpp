/*
 * Keeps the tray and the focus bar in step with the session and routes tray clicks to the
 * requests. sync_shell numbers each session change and posts apply_shell_state to the main thread,
 * which sets the menu items, label and bar; tick_shell then refreshes the label and the bar's
 * place between changes. Both compare their number with the shared generation and do nothing when
 * it is out of date. Errors in these callbacks go to stderr, as there is no caller to take them.
 */
#include "shell/shell.h"

#include <cstdio>

#include "db/db.h"
#include "host/app_context.h"
#include "lib/clock.h"
#include "session/session.h"
#include "shell/requests.h"

namespace velkin {

// The height starts at the lower limit of 72 until the page reports its own, and the motion record
// starts with no position.
Shell::Shell(std::shared_ptr<Tray> tray_, ShellChannel::Sender messages_, std::shared_ptr<TrayItem> current,
             std::shared_ptr<TrayItem> toggle, std::shared_ptr<TrayItem> stop, FocusBarHandle handle,
             std::thread worker_thread)
    : tray(std::move(tray_)),
      messages(std::move(messages_)),
      started(std::chrono::steady_clock::now()),
      current_item(std::move(current)),
      toggle_item(std::move(toggle)),
      stop_item(std::move(stop)),
      focusbar_handle(handle),
      label_title(LockRank::ShellLabelTitle, "Shell.label_title"),
      pending_handoff(LockRank::ShellPendingHandoff, "Shell.pending_handoff"),
      focusbar_height(LockRank::ShellFocusbarHeight, "Shell.focusbar_height", 72.0),
      motion(LockRank::ShellMotion, "Shell.motion"),
      pending_quit(LockRank::ShellPendingQuit, "Shell.pending_quit"),
      worker(LockRank::ShellWorker, "Shell.worker", std::optional<std::thread>(std::move(worker_thread))) {}

// Uses the steady clock, so a change of the system time cannot stretch or cut short the layout
// delays.
int64_t Shell::now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

Result<bool> LaunchAtLogin::is_enabled() {
  auto r = host_.autostart().is_enabled();
  if (!r) return AppError::internal(display_app_error(r.error()));
  return *r;
}

Status LaunchAtLogin::set_enabled(bool enabled) {
  auto r = host_.autostart().set_enabled(enabled);
  if (!r) return AppError::internal(display_app_error(r.error()));
  return {};
}

// The result is an internal error whatever kind came in; only the displayed text is carried over.
AppError window_error_to_app_error(const AppError& shell_error) {
  return AppError::internal(display_app_error(shell_error));
}

// The ids must match those in on_tray_menu_event. The first three items start disabled because
// they need an open session; apply_shell_state enables them.
std::vector<TrayItemSpec> tray_menu_items() {
  return {
      {"current", "No active session", false}, {"toggle", "Pause", false}, {"stop", "Stop", false},
      {"open", "Open Velkin", true},           {"quit", "Quit", true},
  };
}

Result<std::shared_ptr<Tray>> build_tray(Host& host) {
  auto icon = host.default_window_icon();
  if (!icon) return AppError::internal("app icon missing");
  TraySpec spec;
  spec.id = "velkin";
  spec.icon = *icon;
  spec.tooltip = "Velkin";
  spec.items = tray_menu_items();
  // Holds the host by reference, so the host must outlive the tray.
  spec.on_menu = [&host](const std::string& id) { on_tray_menu_event(host, id); };
  auto tray = host.create_tray(std::move(spec));
  if (!tray) return window_error_to_app_error(tray.error());
  return *tray;
}

void on_second_instance(Host& host) {
  auto r = show_main_window(host);
  if (!r) std::fprintf(stderr, "opening existing instance: %s\n", display_app_error(r.error()).c_str());
}

void on_tray_menu_event(Host& host, const std::string& item_id) {
  Status r;
  if (item_id == "current" || item_id == "open") {
    r = show_main_window(host);
  } else if (item_id == "toggle") {
    r = toggle_pause(host);
  } else if (item_id == "stop") {
    auto id = request_stop(host);
    // request_stop answers an id that is not needed here; r stays a success unless it failed.
    if (!id) r = std::move(id).error();
  } else if (item_id == "quit") {
    r = request_quit(host);
  } else {
    return;
  }
  if (!r) std::fprintf(stderr, "tray action: %s\n", display_app_error(r.error()).c_str());
}

void sync_shell(Host& host, const SessionStatus& status) {
  auto shell = host.state().get<Shell>();
  if (!shell) return;
  // fetch_add answers the old value, so adding 1 gives this change's own number. If changes 5 and
  // 6 come close together, job 5 finds 6 stored and drops out, and only the newer status is shown.
  uint64_t generation = shell->generation.fetch_add(1) + 1;
  // With no session there is nothing left to hand off. Done here and not in the posted job, which
  // may be dropped.
  if (!status.session_id) *shell->pending_handoff.lock() = std::nullopt;
  // The status is captured by copy because the job runs after this call may have returned.
  host.post_main([&host, status, generation] { apply_shell_state(host, status, generation); });
}

void apply_shell_state(Host& host, const SessionStatus& status, uint64_t generation) {
  auto shell = host.state().get<Shell>();
  if (!shell || shell->generation.load() != generation) return;
  bool open = status.session_id.has_value();
  std::optional<std::string> title;
  // An open session without a task title still needs a label: an empty title means no session to
  // tick_shell.
  if (open) title = status.task_title ? *status.task_title : std::string("Current task");
  *shell->label_title.lock() = title;
  (void)shell->toggle_item->set_text(status.state == SessionState::Paused ? "Resume" : "Pause");
  (void)shell->toggle_item->set_enabled(open);
  (void)shell->stop_item->set_enabled(open);
  (void)shell->current_item->set_enabled(open);
  // Drawn now so that the label does not wait for the next tick.
  render_shell_label(*shell, title, status.elapsed_ms);

  auto bar = focusbar_window(host);
  if (!bar) return;
  if (!open) {
    (void)bar->hide();
    return;
  }
  auto visible = bar->is_visible();
  // If the visibility cannot be read, the bar is shown anyway.
  if (!visible || !*visible) (void)bar->show();
  // A session that starts or changes lays the bar out at once, within the throttle too.
  auto r = layout_focusbar(host, true);
  if (!r) std::fprintf(stderr, "focus bar recovery: %s\n", display_app_error(r.error()).c_str());
}

Status emit_session_state(Host& host, const SessionStatus& status) {
  return host.emit("session://state", session_status_json(status));
}

Status emit_session_snapshot(Host& host, SessionStatus status) { return emit_session_state(host, status); }

// Minutes are not split into hours: 3725000 ms gives "62:05". A negative time counts as 0.
std::string shell_label_text(const std::optional<std::string>& title, int64_t elapsed_ms) {
  if (!title) return "No active session";
  int64_t e = elapsed_ms > 0 ? elapsed_ms : 0;
  int64_t minutes = e / 60000;
  int64_t seconds = (e / 1000) % 60;
  char clock[32];
  std::snprintf(clock, sizeof clock, "%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(seconds));
  return *title + " \u00b7 " + clock;
}

void render_shell_label(Shell& shell, const std::optional<std::string>& title, int64_t elapsed_ms) {
  std::string label = shell_label_text(title, elapsed_ms);
  // A single "&" would mark a mnemonic in the menu item.
  std::string item_text;
  // "R&D" becomes "R&&D" in the menu item, while the tooltip gets the label unchanged.
  for (char c : label) {
    item_text += c;
    if (c == '&') item_text += '&';
  }
  (void)shell.current_item->set_text(item_text);
  if (shell.tray) (void)shell.tray->set_tooltip(label);
}

void tick_shell(Host& host, uint64_t generation, int64_t elapsed_ms) {
  auto shell = host.state().get<Shell>();
  if (!shell || shell->generation.load() != generation) return;
  // The guard lives to the end of the function, so layout_focusbar takes the height and motion
  // locks while this one is held. Code that needs these together must keep that order.
  auto title = shell->label_title.lock();
  render_shell_label(*shell, *title, elapsed_ms);
  // No title means no open session; the bar is hidden then and needs no layout.
  if (!*title) return;
  // Puts the bar back in place and on top, should anything have moved or covered it.
  auto r = layout_focusbar(host, false);
  if (!r) std::fprintf(stderr, "focus bar recovery: %s\n", display_app_error(r.error()).c_str());
}

// False when no Updates record is managed; otherwise the overload that takes the updater
// configuration decides.
bool updater_configured(Host& host) {
  auto updates = host.state().get<Updates>();
  return updates && updater_configured(updates->context.updater);
}

}  // namespace velkin
