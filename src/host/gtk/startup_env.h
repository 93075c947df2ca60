#pragma once

// The environment the program sets for GTK and the web engine.

#include <string>
#include <vector>

namespace velkin::gtk {

// Variables set for GTK's and the engine's start in this process only. Each is taken back
// once the windows and their first web process exist, so neither a later web process nor a
// program the launcher starts inherits it; one the environment already sets stays as it is.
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

// The vendor file of the program's own EGL vendor for the web process (a display without GL):
// in engine/ beside the program in its build folder, else in its library folder as
// installed; empty when neither has it.
std::string engine_egl_vendor_file(const std::string& program_dir);

// What the engine's processes are started with while the program runs (the allocator and
// its settings, no DMA-BUF renderer, the EGL vendor above when it is found), each unless the
// user set it. Kept (a web process that ends is started again); programs started for the
// user do not inherit it. Before any other thread runs.
void set_engine_environment();

}  // namespace velkin::gtk
