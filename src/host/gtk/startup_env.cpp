#include "host/gtk/startup_env.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/own_environment.h"

namespace velkin::gtk {

StartupEnvironment::StartupEnvironment() {
  // The views paint on the CPU and nothing draws with GL, yet GTK would start GL when it opens
  // the display (Mesa, llvmpipe and LLVM: about 25 MB of this process) only to see what it
  // offers.
  set("GDK_GL", "disable");
  // The engine would start EGL in this process to ask which GPU render node its web processes
  // should use; with the DMA-BUF renderer off and no GL on the pages they use none. Naming the
  // node spares the question (the web process still starts EGL of its own).
  set("WEBKIT_WEB_RENDER_DEVICE_FILE", first_render_node());
}

void StartupEnvironment::set(const char* name, const std::string& value) {
  if (set_own_environment(name, value.c_str())) set_.emplace_back(name);
}

void StartupEnvironment::restore() {
  for (const auto& name : set_) g_unsetenv(name.c_str());
  set_.clear();
}

std::string first_render_node(const std::string& dir) {
  std::vector<std::string> nodes;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind("renderD", 0) == 0) nodes.push_back(name);
  }
  if (nodes.empty()) return (std::filesystem::path(dir) / "none").string();
  // renderD128 first: the nodes' numbers have the same number of digits.
  std::sort(nodes.begin(), nodes.end());
  return (std::filesystem::path(dir) / nodes.front()).string();
}

}  // namespace velkin::gtk
