#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "items/item.h"
#include "platform/platform.h"
#include "window_detect/path_rules.h"

namespace velkin {

enum class OpenState { Open = 0, NotOpen = 1, Unknown = 2 };
std::string_view open_state_text(OpenState s);

// One snapshot of the desktop that items are judged against.
struct OpenContext {
  std::vector<WindowInfo> windows;
  std::set<std::string> process_names;  // lower-cased executable names
  std::set<std::string> running_items;  // ids of started command items still running
};

// Whether a program of that executable name runs: by the process names, else by a
// window of it.
bool is_process_running(const OpenContext& context, std::string_view name);

// Whether the item is open on the screen, not open, or whether that cannot be told.
// Reads the item's id, kind, target_kind, target and match_app only.
OpenState check_open(const Item& item, const OpenContext& context, PathStyle style = native_path_style());

}  // namespace velkin
