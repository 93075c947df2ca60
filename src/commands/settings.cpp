/*
 * Reads and writes the settings, treating launch at login as a special case because the operating
 * system holds its real state. Reading collects the stored values and then replaces that one with
 * the live registration. Writing validates first, then keeps the registration and the stored value
 * in step, or applies a new theme to the host after storing it.
 */
#include <map>

#include "commands/args.h"
#include "commands/handlers.h"
#include "db/db.h"
#include "lib/clock.h"
#include "settings/settings.h"
#include "shell/shell.h"

namespace velkin {

CommandReply cmd_settings_get(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto login = a.state<LaunchAtLogin>("login");
  if (a.refused()) return a.refusal();

  auto conn = db->lock();
  std::map<std::string, Json> values;  // sorted by key, as the page receives them
  for (const auto& key : known_setting_keys()) {
    auto v = get_setting(*conn, key);
    // One unreadable setting fails the whole command; no partial list is sent.
    if (!v) return CommandReply::error(v.error());
    values[key] = std::move(*v);
  }
  // The page sees the operating system's registration, not the stored value.
  auto enabled = login->is_enabled();
  if (!enabled) return CommandReply::error(enabled.error());
  values["app.launch_at_login"] = *enabled;
  // Everything needed is in the map by now, so the database is freed before the reply is built.
  conn.unlock();

  Json out = Json::object();
  for (auto& [k, v] : values) out[k] = std::move(v);
  return CommandReply::success(std::move(out));
}

namespace {

Status store_setting(Host& host, Connection& conn, const Clock& clock, LaunchAtLogin& login, const std::string& key,
                     const Json& value) {
  // Validation must come first: the get<bool> below relies on the value having the right type.
  VK_TRY(validate_setting(key, value));
  if (key == "app.launch_at_login") {
    bool wanted = value.get<bool>();
    VK_ASSIGN(bool current, login.is_enabled());
    // The system already agrees, so only the stored value is written.
    if (wanted == current) return set_setting(conn, key, value, clock.now_ms());
    VK_TRY(login.set_enabled(wanted));
    auto stored = set_setting(conn, key, value, clock.now_ms());
    if (!stored) {
      // The registration was changed before the write failed, so it is put back. If that fails
      // too, the error carries both messages.
      auto restored = login.set_enabled(current);
      if (!restored) {
        return AppError::internal(display_app_error(stored.error()) + "; restoring launch at login: " +
                                  display_app_error(restored.error()));
      }
      return stored;
    }
    return {};
  }
  VK_TRY(set_setting(conn, key, value, clock.now_ms()));
  if (key == "ui.theme") {
    VK_ASSIGN(Theme theme, read_theme_setting(conn));
    (void)host.set_theme(theme);
  }
  return {};
}

}  // namespace

CommandReply cmd_settings_set(CommandContext& ctx) {
  Args a(ctx);
  auto db = a.state<Db>("db");
  auto clock = a.state<Clock>("clock");
  auto login = a.state<LaunchAtLogin>("login");
  auto key = a.text("key");
  auto value = a.value("value");
  if (a.refused()) return a.refusal();

  auto conn = db->lock();
  // The connection stays locked through validation, the system call and any rollback.
  return reply_from(store_setting(ctx.host, *conn, *clock, *login, key, value));
}

}  // namespace velkin
