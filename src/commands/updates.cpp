/*
 * Answers whether an update is ready and runs its installation, reporting installation failures to
 * the page as a plain false.
 */
#include <cstdio>

#include "commands/args.h"
#include "commands/handlers.h"
#include "shell/shell.h"
#include "shell/updater.h"

namespace velkin {

CommandReply cmd_update_status(CommandContext& ctx) {
  Args a(ctx);
  auto updates = a.state<Updates>("updates");
  if (a.refused()) return a.refusal();
  Json out = Json::object();
  // Held until the return, so ready and version describe the same moment; version is left out when
  // nothing is ready.
  auto u = updates->lock();
  out["ready"] = u->ready.has_value();
  if (u->ready) out["version"] = u->ready->info.version;
  return CommandReply::success(std::move(out));
}

CommandReply cmd_update_install(CommandContext& ctx) {
  auto updates = ctx.host.state().get<Updates>();
  // An absent or unconfigured updater is an ordinary answer, not an error, and run_update_install
  // is not called.
  if (!updates || !updater_configured(updates->context.updater)) return CommandReply::success(false);
  // Already on a pool thread: the worker's failures are reported here, the page only sees false.
  Result<bool> r = AppError::internal("the install did not run");
  try {
    r = run_update_install(ctx.host);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "update install worker: %s\n", e.what());
    return CommandReply::success(false);
  }
  if (!r) {
    std::fprintf(stderr, "update install: %s\n", display_app_error(r.error()).c_str());
    return CommandReply::success(false);
  }
  return CommandReply::success(*r);
}

}  // namespace velkin
