// The web process's EGL vendor: a display that initialises, and nothing to draw with, each
// refusal with the error EGL names for it.

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <glvnd/libeglabi.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/gtk/startup_env.h"
#include "support/temp_dir.h"

namespace {

EGLint last_error = EGL_SUCCESS;
void set_error(EGLint error) { last_error = error; }

struct Vendor {
  void* library = nullptr;
  __EGLapiImports imports{};
  __EGLapiExports exports{};

  Vendor() {
    library = dlopen(VELKIN_ENGINE_EGL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    auto main = reinterpret_cast<__PFNEGLMAINPROC>(dlsym(library, __EGL_MAIN_PROTO_NAME));
    exports.setEGLError = set_error;
    if (!main || !main(EGL_VENDOR_ABI_VERSION, &exports, nullptr, &imports)) library = nullptr;
  }
  template <typename F>
  F get(const char* name) {
    return reinterpret_cast<F>(imports.getProcAddress(name));
  }
};

}  // namespace

TEST(EngineEgl, OffersADisplayAndNothingToDrawWith) {
  Vendor v;
  ASSERT_NE(v.library, nullptr) << dlerror();
  EGLDisplay dpy = v.imports.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
  ASSERT_NE(dpy, EGL_NO_DISPLAY);
  EXPECT_EQ(v.imports.getPlatformDisplay(EGL_PLATFORM_X11_KHR, reinterpret_cast<void*>(1), nullptr), dpy);
  EXPECT_TRUE(v.imports.getSupportsAPI(EGL_OPENGL_ES_API));
  EXPECT_FALSE(v.imports.getSupportsAPI(EGL_OPENGL_API));
  EXPECT_NE(std::string(v.imports.getVendorString(__EGL_VENDOR_STRING_PLATFORM_EXTENSIONS)).find("EGL_MESA_platform_surfaceless"),
            std::string::npos);

  EGLint major = 0, minor = 0;
  EXPECT_TRUE(v.get<PFNEGLINITIALIZEPROC>("eglInitialize")(dpy, &major, &minor));
  EXPECT_EQ(major * 10 + minor, 15);
  EXPECT_STREQ(v.get<PFNEGLQUERYSTRINGPROC>("eglQueryString")(dpy, EGL_EXTENSIONS), "");

  EGLint count = -1;
  EXPECT_TRUE(v.get<PFNEGLCHOOSECONFIGPROC>("eglChooseConfig")(dpy, nullptr, nullptr, 0, &count));
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_TRUE(v.get<PFNEGLGETCONFIGSPROC>("eglGetConfigs")(dpy, nullptr, 0, &count));
  EXPECT_EQ(count, 0);

  last_error = EGL_SUCCESS;
  EXPECT_EQ(v.get<PFNEGLCREATECONTEXTPROC>("eglCreateContext")(dpy, nullptr, EGL_NO_CONTEXT, nullptr), EGL_NO_CONTEXT);
  EXPECT_EQ(last_error, EGL_BAD_MATCH);
  EXPECT_EQ(v.get<PFNEGLCREATEPBUFFERSURFACEPROC>("eglCreatePbufferSurface")(dpy, nullptr, nullptr), EGL_NO_SURFACE);
  EXPECT_EQ(last_error, EGL_BAD_CONFIG);
  // Releasing the current context is fine; making one current is not.
  auto make_current = v.get<PFNEGLMAKECURRENTPROC>("eglMakeCurrent");
  EXPECT_TRUE(make_current(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
  EXPECT_FALSE(make_current(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, reinterpret_cast<EGLContext>(1)));
  EXPECT_EQ(last_error, EGL_BAD_CONTEXT);

  // A display it did not make.
  int other = 0;
  EXPECT_FALSE(v.get<PFNEGLINITIALIZEPROC>("eglInitialize")(&other, &major, &minor));
  EXPECT_EQ(last_error, EGL_BAD_DISPLAY);
  // What it does not have, the dispatch library reports as missing.
  EXPECT_EQ(v.imports.getProcAddress("eglCreateStreamKHR"), nullptr);
  EXPECT_EQ(v.imports.getProcAddress("glClear"), nullptr);
}

// The system's dispatch library takes a vendor only when it has every function it asks for, and
// the web process cannot start without a display: through the dispatch library, as the web
// process calls it, in a process of its own (the vendors are read once per process).
TEST(EngineEgl, TheDispatchLibraryTakesItAsTheOnlyVendor) {
  if (g_getenv("VELKIN_EGL_CHILD")) {
    EGLDisplay dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_NE(dpy, EGL_NO_DISPLAY) << std::hex << eglGetError();
    EGLint major = 0, minor = 0;
    ASSERT_TRUE(eglInitialize(dpy, &major, &minor)) << std::hex << eglGetError();
    EXPECT_EQ(major * 10 + minor, 15);
    EXPECT_STREQ(eglQueryString(dpy, EGL_VENDOR), "Velkin (no GL)");
    EXPECT_TRUE(eglBindAPI(EGL_OPENGL_ES_API));
    EGLint count = -1;
    EXPECT_TRUE(eglChooseConfig(dpy, nullptr, nullptr, 0, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(eglCreateContext(dpy, nullptr, EGL_NO_CONTEXT, nullptr), EGL_NO_CONTEXT);
    EXPECT_EQ(eglGetError(), EGL_BAD_MATCH);
    EXPECT_TRUE(eglTerminate(dpy));
    return;
  }
  const std::string vendor = (std::filesystem::path(VELKIN_ENGINE_EGL_LIBRARY).parent_path() / "velkin-engine-egl.json").string();
  ASSERT_TRUE(std::filesystem::exists(vendor)) << vendor;
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "__EGL_VENDOR_LIBRARY_FILENAMES", vendor.c_str(), TRUE);
  env = g_environ_setenv(env, "VELKIN_EGL_CHILD", "1", TRUE);
  env = g_environ_unsetenv(env, "__EGL_VENDOR_LIBRARY_DIRS");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const char* argv[] = {self.c_str(), "--gtest_filter=EngineEgl.TheDispatchLibraryTakesItAsTheOnlyVendor", nullptr};
  gchar* out = nullptr;
  gint status = -1;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out,
                           nullptr, &status, &error))
      << error->message;
  g_strfreev(env);
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << out;
  g_free(out);
}

// The vendor file counts only with the library it names beside it, and that library an EGL
// vendor: a description left without its library would make every web process abort.
TEST(EngineEgl, VendorFileBesideTheProgramInItsBuildFolder) {
  const std::filesystem::path vendor = VELKIN_ENGINE_EGL_LIBRARY;
  const std::filesystem::path not_a_vendor = std::filesystem::path(VELKIN_ENGINE_EGL_LIBRARY).parent_path() /
                                             "libvelkin-early.so";
  struct Case {
    const char* what;
    const char* description;  // null: no vendor file
    std::filesystem::path library;  // copied beside it as libv.so; empty: none
    bool found;
  };
  const Case cases[] = {
      {"no vendor file", nullptr, vendor, false},
      {"the library missing", R"({"ICD": {"library_path": "./libv.so"}})", {}, false},
      {"a library that is no EGL vendor", R"({"ICD": {"library_path": "./libv.so"}})", not_a_vendor, false},
      {"no library named", R"({"ICD": {}})", vendor, false},
      {"a file that is no description", "not json", vendor, false},
      {"the vendor beside its description", R"({"ICD": {"library_path": "./libv.so"}})", vendor, true},
  };
  for (const auto& c : cases) {
    velkin::testing::TempDir dir;
    const std::string base = dir.path().string();
    std::filesystem::create_directories(dir.path() / "engine");
    if (c.description) std::ofstream(dir.path() / "engine" / "velkin-engine-egl.json") << c.description;
    if (!c.library.empty()) std::filesystem::copy_file(c.library, dir.path() / "engine" / "libv.so");
    EXPECT_EQ(velkin::gtk::engine_egl_vendor_file(base), c.found ? base + "/engine/velkin-engine-egl.json" : "")
        << c.what;
  }
}
