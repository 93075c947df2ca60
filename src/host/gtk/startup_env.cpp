#include "host/gtk/startup_env.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

#include "lib/own_environment.h"
#include "platform/linux/xdg.h"

// From the library every program of the host links after the engine's (early/early_environment.c).
extern "C" int velkin_engine_allocator_chosen_early(void);

namespace velkin::gtk {

StartupEnvironment::StartupEnvironment() {
  // The views paint on the CPU and nothing draws with GL, yet GTK would start GL when it opens
  // the display (Mesa, llvmpipe and LLVM: about 25 MB of this process) only to see what it
  // offers.
  set("GDK_GL", "disable");
  // Not WEBKIT_WEB_RENDER_DEVICE_FILE: with it named, the engine never starts its display
  // object in this process, which is also what tells the pages of a change of GTK's theme,
  // so prefers-color-scheme stayed light. The EGL it starts here to find its render node is the
  // program's own vendor (set_engine_environment), no GL driver: that costs nothing measurable.
}

void StartupEnvironment::set(const char* name, const std::string& value) {
  if (set_own_environment(name, value.c_str())) set_.emplace_back(name);
}

void StartupEnvironment::restore() {
  for (const auto& name : set_) g_unsetenv(name.c_str());
  set_.clear();
}

std::string engine_egl_vendor_file(const std::string& program_dir) {
  const std::filesystem::path dir(program_dir);
  for (const auto& candidate : {dir / "engine", dir / VELKIN_ENGINE_FROM_BIN}) {
    std::filesystem::path file = (candidate / "velkin-engine-egl.json").lexically_normal();
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return file.string();
  }
  return {};
}

void set_engine_environment() {
  // The system allocator (early/early_environment.c), chosen there for this process when the
  // user had not chosen; the web process inherits it.
  if (velkin_engine_allocator_chosen_early()) note_own_environment("Malloc");
  // That allocator keeps less that the web process no longer uses: one arena for all its
  // threads, the heap's free top given back above 32 KB, nothing reserved beyond what is
  // asked for (a fixed threshold also keeps large blocks in their own mappings, given back
  // when freed). About 10 MB of the web process after a start, at no measurable CPU.
  set_own_environment("GLIBC_TUNABLES", "glibc.malloc.arena_max=1:glibc.malloc.trim_threshold=32768:glibc.malloc.top_pad=0");
  // The pages are painted on the CPU (hardware acceleration never), so the engine's DMA-BUF
  // renderer is never used; unless asked for, it is not set up, sparing the EGL start-up in
  // the UI process on the way to the first frame.
  set_own_environment("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // Nor does the web process draw with GL, yet it needs an EGL display to start: ours offers
  // one without loading a GL driver (with software GL, its compiler is most of that memory).
  if (g_getenv("__EGL_VENDOR_LIBRARY_FILENAMES") || g_getenv("__EGL_VENDOR_LIBRARY_DIRS")) return;
  auto program = velkin::self_executable();
  if (!program) return;
  std::string file = engine_egl_vendor_file(std::filesystem::path(*program).parent_path().string());
  if (!file.empty()) set_own_environment("__EGL_VENDOR_LIBRARY_FILENAMES", file.c_str());
}

}  // namespace velkin::gtk
