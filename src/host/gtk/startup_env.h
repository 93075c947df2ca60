#pragma once

// Variables set for GTK's and the engine's start in this process only. Each is taken back
// once the windows and their first web process exist, so neither a later web process nor a
// program the launcher starts inherits it; one the environment already sets stays as it is.

#include <string>
#include <vector>

namespace velkin::gtk {

class StartupEnvironment {
 public:
  // Before any other thread runs.
  StartupEnvironment();
  ~StartupEnvironment() { restore(); }
  StartupEnvironment(const StartupEnvironment&) = delete;
  StartupEnvironment& operator=(const StartupEnvironment&) = delete;

  // Unsets what the constructor set; later calls do nothing.
  void restore();

 private:
  void set(const char* name, const std::string& value);

  std::vector<std::string> set_;
};

// The render node the engine would fall back to (the first /dev/dri/renderD*), or a name
// under `dir` that names no device when there is none.
std::string first_render_node(const std::string& dir = "/dev/dri");

}  // namespace velkin::gtk
