#include "host/gtk/startup_env.h"

#include <dlfcn.h>
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <system_error>

#include "lib/json.h"
#include "lib/own_environment.h"
#include "platform/linux/xdg.h"

// From the library every program of the host links after the engine's (early/early_environment.c).
extern "C" int velkin_engine_allocator_chosen_early(void);

namespace velkin::gtk {

StartupEnvironment::StartupEnvironment() {
  // The views paint on the CPU and nothing draws with GL, yet GTK would start GL when it opens
  // the display (Mesa, llvmpipe and LLVM: about 25 MB of this process) only to see what it
  // offers. With the engine's own defaults asked for, GTK's too.
  if (!engine_defaults_wanted()) set("GDK_GL", "disable");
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

bool engine_defaults_wanted() {
  const char* v = g_getenv(kEngineDefaultsVariable);
  return v && std::string_view(v) == "1";
}

bool gtk_gl_wanted() {
  const char* v = g_getenv("GDK_GL");
  return v && std::string_view(v) != "disable";
}

bool gtk_draws_every_window_with_gl() {
  const GDebugKey always{"always", 1};
  return g_parse_debug_string(g_getenv("GDK_GL"), &always, 1) != 0;
}

namespace {

// Whether the file names an EGL vendor library that is there and loads: only the vendor's
// description left behind makes every web process abort at its start.
bool vendor_library_loads(const std::filesystem::path& file) {
  std::ifstream in(file);
  Json description = Json::parse(in, nullptr, false);
  if (!description.is_object() || !description.contains("ICD") || !description["ICD"].is_object()) return false;
  const Json& path = description["ICD"]["library_path"];
  if (!path.is_string()) return false;
  std::filesystem::path library = file.parent_path() / path.get<std::string>();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(library, ec)) return false;
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  bool vendor = dlsym(handle, "__egl_Main") != nullptr;
  dlclose(handle);
  return vendor;
}

std::vector<std::string>& engine_names() {
  static std::vector<std::string> names;
  return names;
}

void set_engine(const char* name, const char* value) {
  if (set_own_environment(name, value)) engine_names().emplace_back(name);
}

}  // namespace

std::string find_engine_file(const std::string& program_dir, const std::filesystem::path& name,
                             const std::function<bool(const std::filesystem::path&)>& usable) {
  const std::filesystem::path dir(program_dir);
  for (const auto& folder : {dir / "engine", dir / VELKIN_ENGINE_FROM_BIN}) {
    std::filesystem::path file = (folder / name).lexically_normal();
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec) && usable(file)) return file.string();
  }
  return {};
}

std::string engine_egl_vendor_file(const std::string& program_dir) {
  return find_engine_file(program_dir, "velkin-engine-egl.json", vendor_library_loads);
}

void set_engine_environment() {
  if (engine_defaults_wanted()) return;
  // The system allocator (early/early_environment.c), chosen there for this process when the
  // user had not chosen; the web process inherits it.
  if (velkin_engine_allocator_chosen_early()) {
    note_own_environment("Malloc");
    engine_names().emplace_back("Malloc");
  }
  // That allocator keeps less that the web process no longer uses: one arena for all its
  // threads, the heap's free top given back above 32 KB, nothing reserved beyond what is
  // asked for. About 10 MB of the web process after a start, at no measurable CPU. Blocks
  // of 16 KB and more get mappings of their own, given back when freed: the script engine's
  // heap is made of such blocks, and among the heap's small allocations their freed space
  // was seldom given back, so every visit to a long list left a few MB for good.
  set_engine("GLIBC_TUNABLES",
             "glibc.malloc.arena_max=1:glibc.malloc.trim_threshold=32768:glibc.malloc.top_pad=0:"
             "glibc.malloc.mmap_threshold=16384");
  // The script engine collects once its heap has grown by a quarter. Left to itself it lets
  // the heap triple first on a machine of 16 GB or more (double below that): with a page
  // that holds a long list, what each view left behind piled up by tens of MB, and memory
  // the process has touched stays with it. A collection then comes every 10 MB or so of
  // the page's allocations, a few ms each. The first variable is the rule of large
  // machines, the second that of the others.
  set_engine("JSC_heapGrowthMaxIncrease", "0.25");
  set_engine("JSC_smallHeapGrowthFactor", "1.25");
  // Marked by two threads, not one per core: each collection (once a minute while a
  // session's ticks arrive, page_events.c) woke every helper several times, 9 wake-ups a
  // second of a paused session; with 100,000 tasks the views draw as fast, their memory as
  // low (one marker alone left more behind after a long list).
  set_engine("JSC_numberOfGCMarkers", "2");
  // The page's scripts compiled on the web process's main thread, where they run, not by
  // compiler threads. Each compilation woke a compiler thread and then the main thread with
  // its result: for minutes after a start, 2 to 3 wake-ups a second with no session, more
  // than all else the program does then. The compiled code is the same.
  set_engine("JSC_useConcurrentJIT", "0");
  if (gtk_gl_wanted()) return;
  // The pages are painted on the CPU (hardware acceleration never), so the engine's DMA-BUF
  // renderer is never used; unless asked for, it is not set up, sparing the EGL start-up in
  // the UI process on the way to the first frame.
  set_engine("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // Nor does the web process draw with GL, yet it needs an EGL display to start: ours offers
  // one without loading a GL driver (with software GL, its compiler is most of that memory).
  if (g_getenv("__EGL_VENDOR_LIBRARY_FILENAMES") || g_getenv("__EGL_VENDOR_LIBRARY_DIRS")) return;
  auto program = velkin::self_executable();
  if (!program) return;
  std::string file = engine_egl_vendor_file(std::filesystem::path(*program).parent_path().string());
  if (!file.empty()) set_engine("__EGL_VENDOR_LIBRARY_FILENAMES", file.c_str());
}

void clear_engine_environment() {
  for (const auto& name : engine_names()) g_unsetenv(name.c_str());
  engine_names().clear();
}

}  // namespace velkin::gtk
