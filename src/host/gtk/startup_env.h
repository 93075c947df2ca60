#pragma once

// The environment the program sets for GTK and the web engine.

#include <filesystem>
#include <functional>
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

// The variable that, set to 1, turns all of the program's engine settings off: the engine
// starts as it would in any other program (its allocator, its renderer, the system's GL).
inline constexpr const char* kEngineDefaultsVariable = "VELKIN_ENGINE_DEFAULTS";
bool engine_defaults_wanted();

// Whether the user asked GTK for GL (GDK_GL set, other than "disable"): GTK then draws the
// windows with GL, and a view painted on the CPU, or without the engine's DMA-BUF renderer,
// stays blank, so the engine keeps its own way of drawing.
bool gtk_gl_wanted();

// Whether GDK_GL's flags hold "always" (as GTK reads them): GTK then draws every window with
// GL, and a view painted on the CPU shows nothing, whatever the engine's renderer.
bool gtk_draws_every_window_with_gl();

// The first file `name` in the program's engine folders (engine/ beside the program in its
// build folder, else its library folder as installed) that `usable` accepts; empty when none.
std::string find_engine_file(const std::string& program_dir, const std::filesystem::path& name,
                             const std::function<bool(const std::filesystem::path&)>& usable);
// The vendor file of the program's own EGL vendor for the web process (a display without GL):
// in engine/ beside the program in its build folder, else in its library folder as
// installed; empty when neither has it, or when the library it names is missing or is no
// EGL vendor (a web process would abort on it).
std::string engine_egl_vendor_file(const std::string& program_dir);

// What the engine's processes are started with while the program runs (the allocator and
// its settings, when the script engine collects, no DMA-BUF renderer and the EGL vendor
// above when it is found, neither when gtk_gl_wanted()), each unless the user set it, and
// none with kEngineDefaultsVariable.
// Kept (a web process that ends is started again); programs started for the user do not
// inherit it. Before any other thread runs.
void set_engine_environment();

// Takes back what set_engine_environment set, so the next web process starts with the
// engine's own defaults. Main thread.
void clear_engine_environment();

}  // namespace velkin::gtk
