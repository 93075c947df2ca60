#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "items/open_state.h"
#include "items/workspace.h"
#include "lib/json.h"
#include "platform/platform.h"

namespace velkin {

// Which costly parts of a window listing the entries need: folder detection for an
// "open" folder entry, address reading for an "open" web-address entry.
struct DetectionFlags {
  bool folders = false;
  bool urls = false;
};
void add_detection_flags(DetectionFlags& flags, const std::vector<WorkspaceItem>& entries);

// One look at the desktop: the windows once, then the process names and the running
// command items. Blocks; runs on the blocking pool.
OpenContext snapshot_desktop(WindowLister& lister, Launcher& launcher, DetectionFlags flags);

// Whether one workspace entry is open now.
struct ItemStatus {
  std::optional<std::string> task_id;
  std::optional<std::string> project_id;
  std::string item_id;
  OpenState status = OpenState::Unknown;
};

using OwnerEntries = std::pair<std::string, std::vector<WorkspaceItem>>;

// Judges every entry against one snapshot: the task pairs' entries first, then the
// project pairs', each in order.
std::vector<ItemStatus> items_status_task(const std::vector<OwnerEntries>& tasks,
                                          const std::vector<OwnerEntries>& projects, WindowLister& lister,
                                          Launcher& launcher);

Json item_statuses_json(const std::vector<ItemStatus>& statuses);

}  // namespace velkin
