#pragma once

// The application picker's list: the system's application entries that start an
// existing program, without helpers and uninstallers, one per program, by name.

#include <string>
#include <vector>

#include "lib/json.h"
#include "platform/platform.h"
#include "window_detect/path_rules.h"

namespace velkin {

struct InstalledApp {
  std::string name;
  std::string app_path;
  bool operator==(const InstalledApp&) const = default;
};

std::vector<InstalledApp> installed_apps_from(const std::vector<AppEntry>& entries,
                                              PathStyle style = native_path_style());

Json installed_apps_json(const std::vector<InstalledApp>& apps);

}  // namespace velkin
