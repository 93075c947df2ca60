/*
 * Tells which workspace entries are open now. The entries first decide which detection the window
 * listing needs, then a single desktop snapshot is taken and check_open judges each entry against
 * it. The results are finally turned into JSON.
 */
#include "items/item_status.h"

namespace velkin {

// Flags are only ever raised, never cleared, so one set can gather the needs of several lists.
void add_detection_flags(DetectionFlags& flags, const std::vector<WorkspaceItem>& entries) {
  for (const auto& e : entries) {
    if (e.kind != "open" || !e.target_kind) continue;
    if (*e.target_kind == "folder") flags.folders = true;
    if (*e.target_kind == "url") flags.urls = true;
  }
}

OpenContext snapshot_desktop(WindowLister& lister, Launcher& launcher, DetectionFlags flags) {
  OpenContext context;
  context.windows = lister.list_windows_with(flags.folders, flags.urls);
  context.process_names = launcher.running_process_names();
  context.running_items = launcher.running_items();
  return context;
}

std::vector<ItemStatus> items_status_task(const std::vector<OwnerEntries>& tasks,
                                          const std::vector<OwnerEntries>& projects, WindowLister& lister,
                                          Launcher& launcher) {
  // Both lists must be scanned before the snapshot, since the one listing serves tasks and
  // projects alike.
  DetectionFlags flags;
  for (const auto& [id, entries] : tasks) add_detection_flags(flags, entries);
  for (const auto& [id, entries] : projects) add_detection_flags(flags, entries);
  OpenContext context = snapshot_desktop(lister, launcher, flags);

  std::vector<ItemStatus> out;
  for (const auto& [id, entries] : tasks) {
    // Exactly one owner id is filled per status: the task id here, the project id in the next
    // loop. An item under two owners gives two statuses.
    for (const auto& e : entries) out.push_back(ItemStatus{id, std::nullopt, e.id, check_open(e, context)});
  }
  for (const auto& [id, entries] : projects) {
    for (const auto& e : entries) out.push_back(ItemStatus{std::nullopt, id, e.id, check_open(e, context)});
  }
  return out;
}

Json item_statuses_json(const std::vector<ItemStatus>& statuses) {
  Json out = Json::array();
  for (const auto& s : statuses) {
    Json o = Json::object();
    o["task_id"] = json_opt(s.task_id);
    o["project_id"] = json_opt(s.project_id);
    o["item_id"] = s.item_id;
    o["status"] = std::string(open_state_text(s.status));
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace velkin
