/*
 * Judges whether an item is already open by comparing it with one snapshot of windows, process
 * names and running command ids. check_open sends each item by kind and target_kind to a file,
 * folder, URL or app-only check. The target checks look for a matching window first and may then
 * fall back on running processes, where a running program without a match gives Unknown and an
 * absent one NotOpen. The snapshot is not changed, so many items can be judged against the same
 * one.
 */
#include "items/open_state.h"

#include "lib/case_map.h"
#include "platform/program_names.h"
#include "window_detect/url.h"
#include "window_detect/window_details.h"

namespace velkin {

std::string_view open_state_text(OpenState s) {
  switch (s) {
    case OpenState::Open: return "open";
    case OpenState::NotOpen: return "not_open";
    case OpenState::Unknown: return "unknown";
  }
  return "unknown";
}

bool is_process_running(const OpenContext& context, std::string_view name) {
  // process_names holds lower-cased names, so the lookup key must be lowered too: "Code.exe" is
  // looked up as "code.exe".
  if (context.process_names.count(ascii_lower(name))) return true;
  for (const auto& w : context.windows) {
    if (ascii_iequals(w.app_id, name)) return true;
  }
  return false;
}

namespace {

OpenState by_process(const OpenContext& context, std::string_view app) {
  return is_process_running(context, app) ? OpenState::Unknown : OpenState::NotOpen;
}

OpenState check_file(const Item& item, const OpenContext& context, PathStyle style) {
  std::string needle = unicode_lower(last_segment(*item.target, style));
  // Only the last path segment is sought in the titles: for C:\docs\Report.txt a window titled
  // "report.txt - Editor" counts as Open, whichever folder its file is in.
  for (const auto& w : context.windows) {
    if (item.match_app && !ascii_iequals(w.app_id, *item.match_app)) continue;
    if (unicode_lower(w.title).find(needle) != std::string::npos) return OpenState::Open;
  }
  if (!item.match_app) return OpenState::Unknown;
  return by_process(context, *item.match_app);
}

OpenState check_folder(const Item& item, const OpenContext& context, PathStyle style) {
  const std::string& target = *item.target;
  // Without an application of its own a folder opens in the file manager.
  auto of_app = [&](const WindowInfo& w) {
    return item.match_app ? ascii_iequals(w.app_id, *item.match_app) : is_file_manager_exe(w.app_id, style);
  };
  for (const auto& w : context.windows) {
    if (!of_app(w)) continue;
    for (const auto& f : w.folders) {
      if (same_path(f, target, style)) return OpenState::Open;
    }
    const auto& d = w.detected;
    if (d && d->kind == DetectedTarget::Kind::Folder && d->confidence == DetectedTarget::Confidence::Exact &&
        same_path(d->value, target, style)) {
      return OpenState::Open;
    }
  }
  // Exact matches in all windows are tried before guesses, so a guess in an early window cannot
  // hide a sure match in a later one. A guess compares last segments alone: target C:\work\notes
  // against a guessed D:\notes gives Unknown.
  std::string target_name = last_segment(target, style);
  for (const auto& w : context.windows) {
    if (!of_app(w)) continue;
    const auto& d = w.detected;
    if (d && d->kind == DetectedTarget::Kind::Folder && d->confidence == DetectedTarget::Confidence::Guess &&
        ascii_iequals(last_segment(d->value, style), target_name)) {
      return OpenState::Unknown;
    }
  }
  // The file manager's and the editors' folders are always looked at, so no match
  // means not open.
  if (!item.match_app) return OpenState::NotOpen;
  const std::string& app = *item.match_app;
  if (is_file_manager_exe(app, style) || editor_edition(app, style)) return OpenState::NotOpen;
  return by_process(context, app);
}

OpenState check_url(const Item& item, const OpenContext& context, PathStyle style) {
  std::string wanted = url_key(*item.target);
  for (const auto& w : context.windows) {
    bool candidate = item.match_app ? ascii_iequals(w.app_id, *item.match_app) : is_browser_exe(w.app_id, style);
    if (!candidate) continue;
    const auto& d = w.detected;
    if (d && d->kind == DetectedTarget::Kind::Url && url_key(d->value) == wanted) return OpenState::Open;
  }
  if (item.match_app) return by_process(context, *item.match_app);
  for (std::string_view browser : program_names(style).browsers) {
    if (is_process_running(context, browser)) return OpenState::Unknown;
  }
  return OpenState::NotOpen;
}

}  // namespace

OpenState check_open(const Item& item, const OpenContext& context, PathStyle style) {
  // A command is not looked for among the windows: its id in running_items means Open, and its
  // absence gives Unknown rather than NotOpen.
  if (item.kind != "open") return context.running_items.count(item.id) ? OpenState::Open : OpenState::Unknown;
  // The target checks dereference item.target, so items without one must be settled here. For an
  // app-only item the running program is itself the answer, hence Open rather than Unknown.
  if (!item.target || !item.target_kind) {
    if (!item.match_app) return OpenState::NotOpen;
    return is_process_running(context, *item.match_app) ? OpenState::Open : OpenState::NotOpen;
  }
  if (*item.target_kind == "file") return check_file(item, context, style);
  if (*item.target_kind == "folder") return check_folder(item, context, style);
  return check_url(item, context, style);
}

}  // namespace velkin
