#include "commands/args.h"
#include "commands/handle_state.h"
#include "commands/handlers.h"
#include "items/open_windows.h"
#include "launcher/launch.h"
#include "platform/app_icons.h"
#include "platform/installed_apps.h"

namespace velkin {

// The three commands run as asynchronous tasks: their work blocks (window listing,
// the applications folders, icon files) and a crash in it answers Internal.

CommandReply cmd_open_windows_list(CommandContext& ctx) {
  Args a(ctx);
  auto lister = a.state<WindowLister>("lister");
  if (a.refused()) return a.refusal();
  auto windows = run_blocking([&] { return open_windows_list(*lister); });
  if (!windows) return CommandReply::error(windows.error());
  return CommandReply::success(open_windows_json(*windows));
}

CommandReply cmd_installed_apps(CommandContext& ctx) {
  auto catalog = handle_state<AppCatalog>(ctx.host, "AppCatalog");
  if (!catalog) return CommandReply::error(catalog.error());
  auto apps = run_blocking([&] { return installed_apps_from((*catalog)->app_entries()); });
  if (!apps) return CommandReply::error(apps.error());
  return CommandReply::success(installed_apps_json(*apps));
}

CommandReply cmd_app_icon(CommandContext& ctx) {
  Args a(ctx);
  auto path = a.text("path");
  if (a.refused()) return a.refusal();
  auto catalog = handle_state<AppCatalog>(ctx.host, "AppCatalog");
  if (!catalog) return CommandReply::error(catalog.error());
  auto cache = handle_state<IconCache>(ctx.host, "IconCache");
  if (!cache) return CommandReply::error(cache.error());
  auto value = app_icon_value(**catalog, **cache, path);
  if (!value) return CommandReply::error(value.error());
  return CommandReply::success(json_opt(*value));
}

}  // namespace velkin
