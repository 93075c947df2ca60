#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace velkin {

struct WindowConfig {
  std::string label;
  std::string url;  // relative to the page's origin
  std::string title;
  uint32_t width = 800;   // logical pixels
  uint32_t height = 600;
  bool maximized = false;
  bool visible = true;
  bool resizable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool drag_drop = false;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

// The program's configuration: identity, windows, icon, updater.
struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::vector<WindowConfig> windows;  // created in this order
  Icon default_window_icon;
  UpdaterConfig updater;
};

}  // namespace velkin
