/* An EGL vendor for the web process, loaded by the system's EGL dispatch library in place
 * of the GL driver. The pages are painted on the CPU and nothing draws with GL, yet the web
 * process will not start without an EGL display; on a machine without a GPU driver that
 * display comes from the software rasteriser and its compiler (LLVM: about 30 MB of the web
 * process). This vendor offers a display that initialises and nothing else: no configs,
 * no contexts, no surfaces, so whatever would draw with GL is told there is none and paints
 * on the CPU.
 *
 * The dispatch library asks for each entry point by name. */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <glvnd/libeglabi.h>
#include <string.h>

#define VELKIN_EXPORT __attribute__((visibility("default")))

/* Set once in __egl_Main, before the dispatch library can reach any other function here. fail()
   depends on it. */
static const __EGLapiExports* exports_;
/* One display, whatever the platform asked for: its address is the handle. */
static char display_;

/* Records the error with the dispatch library and returns EGL_FALSE, so a boolean function can
   fail in one statement. Functions returning a handle call it for the error and then return their
   own "none" value. */
static EGLBoolean fail(EGLint error) {
  exports_->setEGLError(error);
  return EGL_FALSE;
}
/* Compares addresses only and never reads through the handle, so a foreign or null display is
   simply unknown. */
static EGLBoolean known(EGLDisplay dpy) { return dpy == (EGLDisplay)&display_; }

/* Platform, native display and attributes make no difference: each request gets the same handle,
   so all users in the process share one display. */
static EGLDisplay get_platform_display(EGLenum platform, void* native, const EGLAttrib* attribs) {
  return (EGLDisplay)&display_;
}
/* Only OpenGL ES is accepted. bind_api relies on this, so asking for desktop OpenGL fails with
   EGL_BAD_PARAMETER. */
static EGLBoolean supports_api(EGLenum api) { return api == EGL_OPENGL_ES_API; }
/* The platform list tells the dispatch library which kinds of display may be requested from this
   vendor. Any other string it asks for is answered with NULL, meaning not provided. */
static const char* vendor_string(int name) {
  if (name == __EGL_VENDOR_STRING_PLATFORM_EXTENSIONS)
    return "EGL_EXT_platform_base EGL_MESA_platform_surfaceless EGL_KHR_platform_x11 EGL_EXT_platform_x11 "
           "EGL_KHR_platform_gbm EGL_MESA_platform_gbm EGL_KHR_platform_wayland EGL_EXT_platform_wayland";
  return NULL;
}

/* Keeps no state, so repeated calls, or one after eglTerminate, succeed in the same way. Either
   version pointer may be null. The reported 1.5 must agree with EGL_VERSION in query_string and
   with the function table below. */
static EGLBoolean initialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
  if (!known(dpy)) return fail(EGL_BAD_DISPLAY);
  if (major) *major = 1;
  if (minor) *minor = 5;
  return EGL_TRUE;
}
static EGLBoolean terminate(EGLDisplay dpy) { return known(dpy) ? EGL_TRUE : fail(EGL_BAD_DISPLAY); }
static const char* query_string(EGLDisplay dpy, EGLint name) {
  if (!known(dpy)) {
    fail(EGL_BAD_DISPLAY);
    return NULL;
  }
  switch (name) {
    case EGL_VENDOR: return "Velkin (no GL)";
    case EGL_VERSION: return "1.5";
    /* An empty list: no display extensions are offered, so clients should not look for functions
       beyond the core ones. */
    case EGL_EXTENSIONS: return "";
    case EGL_CLIENT_APIS: return "OpenGL_ES";
  }
  fail(EGL_BAD_PARAMETER);
  return NULL;
}
/* No error is kept in this vendor. fail() passes each one to the dispatch library, so there is
   never one to report from here. */
static EGLint get_error(void) { return EGL_SUCCESS; }
/* Finding nothing counts as success with a count of zero, as EGL defines it for a query without
   matches. Callers therefore have to look at the count and not just at the result. A null count
   pointer is an error. */
static EGLBoolean no_configs(EGLDisplay dpy, EGLint* num) {
  if (!known(dpy)) return fail(EGL_BAD_DISPLAY);
  if (!num) return fail(EGL_BAD_PARAMETER);
  *num = 0;
  return EGL_TRUE;
}
static EGLBoolean get_configs(EGLDisplay dpy, EGLConfig* configs, EGLint size, EGLint* num) {
  return no_configs(dpy, num);
}
/* The requested attributes are not examined, since no request could match. The configs array is
   left untouched, in line with the count of zero. */
static EGLBoolean choose_config(EGLDisplay dpy, const EGLint* attribs, EGLConfig* configs, EGLint size, EGLint* num) {
  return no_configs(dpy, num);
}
/* No config was ever handed out, so whatever handle arrives is a bad one. The surface functions
   below fail with the same error for the same reason. */
static EGLBoolean get_config_attrib(EGLDisplay dpy, EGLConfig config, EGLint attrib, EGLint* value) {
  return fail(EGL_BAD_CONFIG);
}
static EGLBoolean bind_api(EGLenum api) { return supports_api(api) ? EGL_TRUE : fail(EGL_BAD_PARAMETER); }
static EGLContext create_context(EGLDisplay dpy, EGLConfig config, EGLContext share, const EGLint* attribs) {
  /* On the known display the error is EGL_BAD_MATCH, and on any other EGL_BAD_DISPLAY, so a caller
     can tell a refused context from a wrong handle. */
  fail(known(dpy) ? EGL_BAD_MATCH : EGL_BAD_DISPLAY);
  return EGL_NO_CONTEXT;
}
static EGLBoolean make_current(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext context) {
  /* Releasing the current context must succeed, because clients do it during cleanup. With no
     context ever current there is nothing to undo. Naming any context or surface fails. */
  if (context == EGL_NO_CONTEXT && draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE) return EGL_TRUE;
  return fail(EGL_BAD_CONTEXT);
}
static EGLBoolean query_context(EGLDisplay dpy, EGLContext context, EGLint attrib, EGLint* value) {
  return fail(EGL_BAD_CONTEXT);
}
static EGLBoolean destroy_context(EGLDisplay dpy, EGLContext context) {
  return fail(EGL_BAD_CONTEXT);
}
static EGLSurface create_window_surface(EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win, const EGLint* attribs) {
  fail(EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}
static EGLSurface create_platform_window_surface(EGLDisplay dpy, EGLConfig config, void* win, const EGLAttrib* attribs) {
  fail(EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}
static EGLSurface create_pbuffer_surface(EGLDisplay dpy, EGLConfig config, const EGLint* attribs) {
  fail(EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}
static EGLBoolean destroy_surface(EGLDisplay dpy, EGLSurface surface) {
  return fail(EGL_BAD_SURFACE);
}
static EGLBoolean query_surface(EGLDisplay dpy, EGLSurface surface, EGLint attrib, EGLint* value) {
  return fail(EGL_BAD_SURFACE);
}
/* Without surfaces there is never a frame to present, so this fails instead of pretending that one
   was shown. */
static EGLBoolean swap_buffers(EGLDisplay dpy, EGLSurface surface) {
  return fail(EGL_BAD_SURFACE);
}
/* The interval applies to the current context's surface, and no context can be current here. */
static EGLBoolean swap_interval(EGLDisplay dpy, EGLint interval) {
  return fail(EGL_BAD_CONTEXT);
}
/* Serves the calls without arguments that release the thread or wait for rendering. Nothing is
   ever queued, so the work is complete at once. */
static EGLBoolean done(void) { return EGL_TRUE; }
static EGLBoolean wait_native(EGLint engine) {
  return EGL_TRUE;
}
static EGLImage create_image(EGLDisplay dpy, EGLContext context, EGLenum target, EGLClientBuffer buffer,
                             const EGLAttrib* attribs) {
  fail(EGL_BAD_PARAMETER);
  return EGL_NO_IMAGE;
}
/* Returns no handle for any type of sync, which is why the other sync functions can reject every
   handle without looking it up. */
static EGLSync create_sync(EGLDisplay dpy, EGLenum type, const EGLAttrib* attribs) {
  fail(EGL_BAD_MATCH);
  return EGL_NO_SYNC;
}

static EGLBoolean copy_buffers(EGLDisplay dpy, EGLSurface surface, EGLNativePixmapType pixmap) {
  return fail(EGL_BAD_SURFACE);
}
static EGLSurface create_pixmap_surface(EGLDisplay dpy, EGLConfig config, EGLNativePixmapType pixmap,
                                        const EGLint* attribs) {
  fail(EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}
static EGLSurface create_platform_pixmap_surface(EGLDisplay dpy, EGLConfig config, void* pixmap,
                                                 const EGLAttrib* attribs) {
  fail(EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}
static EGLSurface create_pbuffer_from_client_buffer(EGLDisplay dpy, EGLenum type, EGLClientBuffer buffer,
                                                    EGLConfig config, const EGLint* attribs) {
  fail(EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}
/* Stands behind both eglBindTexImage and eglReleaseTexImage, which have the same parameters. */
static EGLBoolean tex_image(EGLDisplay dpy, EGLSurface surface, EGLint buffer) { return fail(EGL_BAD_SURFACE); }
static EGLBoolean surface_attrib(EGLDisplay dpy, EGLSurface surface, EGLint attrib, EGLint value) {
  return fail(EGL_BAD_SURFACE);
}
static EGLBoolean destroy_image(EGLDisplay dpy, EGLImage image) { return fail(EGL_BAD_PARAMETER); }
static EGLBoolean destroy_sync(EGLDisplay dpy, EGLSync sync) { return fail(EGL_BAD_PARAMETER); }
/* The result is an EGLint rather than a boolean, but EGL_FALSE is also the failure value EGL
   defines for this call. */
static EGLint client_wait_sync(EGLDisplay dpy, EGLSync sync, EGLint flags, EGLTime timeout) {
  return fail(EGL_BAD_PARAMETER);
}
static EGLBoolean wait_sync(EGLDisplay dpy, EGLSync sync, EGLint flags) { return fail(EGL_BAD_PARAMETER); }
static EGLBoolean get_sync_attrib(EGLDisplay dpy, EGLSync sync, EGLint attrib, EGLAttrib* value) {
  return fail(EGL_BAD_PARAMETER);
}

/* The dispatch library takes a vendor only when it has all of EGL 1.5's functions. */
struct entry {
  /* Compared in full and with case by proc_address, so it must be the exact EGL name. */
  const char* name;
  /* Stored without its type. The caller uses it with the signature EGL defines for the name, so
     each function must match that signature exactly. */
  void* function;
};
/* Adding a function takes only a new line here, as proc_address derives the count from the array's
   size. Several names may share one function. */
static const struct entry entries[] = {
    {"eglInitialize", (void*)initialize},
    {"eglTerminate", (void*)terminate},
    {"eglQueryString", (void*)query_string},
    {"eglGetError", (void*)get_error},
    {"eglGetConfigs", (void*)get_configs},
    {"eglChooseConfig", (void*)choose_config},
    {"eglGetConfigAttrib", (void*)get_config_attrib},
    {"eglBindAPI", (void*)bind_api},
    {"eglCreateContext", (void*)create_context},
    {"eglMakeCurrent", (void*)make_current},
    {"eglQueryContext", (void*)query_context},
    {"eglDestroyContext", (void*)destroy_context},
    {"eglCreateWindowSurface", (void*)create_window_surface},
    {"eglCreatePlatformWindowSurface", (void*)create_platform_window_surface},
    {"eglCreatePbufferSurface", (void*)create_pbuffer_surface},
    {"eglDestroySurface", (void*)destroy_surface},
    {"eglQuerySurface", (void*)query_surface},
    {"eglSwapBuffers", (void*)swap_buffers},
    {"eglSwapInterval", (void*)swap_interval},
    {"eglReleaseThread", (void*)done},
    {"eglWaitClient", (void*)done},
    {"eglWaitGL", (void*)done},
    {"eglWaitNative", (void*)wait_native},
    {"eglCreateImage", (void*)create_image},
    {"eglCreateSync", (void*)create_sync},
    {"eglCopyBuffers", (void*)copy_buffers},
    {"eglCreatePixmapSurface", (void*)create_pixmap_surface},
    {"eglCreatePlatformPixmapSurface", (void*)create_platform_pixmap_surface},
    {"eglCreatePbufferFromClientBuffer", (void*)create_pbuffer_from_client_buffer},
    {"eglBindTexImage", (void*)tex_image},
    {"eglReleaseTexImage", (void*)tex_image},
    {"eglSurfaceAttrib", (void*)surface_attrib},
    {"eglDestroyImage", (void*)destroy_image},
    {"eglDestroySync", (void*)destroy_sync},
    {"eglClientWaitSync", (void*)client_wait_sync},
    {"eglWaitSync", (void*)wait_sync},
    {"eglGetSyncAttrib", (void*)get_sync_attrib},
};

/* A linear search is enough for a table this short. An unknown name gives NULL, which tells the
   dispatch library that the function is not provided. */
static void* proc_address(const char* name) {
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
    if (strcmp(entries[i].name, name) == 0) return entries[i].function;
  return NULL;
}
/* Would supply dispatch stubs for a vendor's own extension functions. There are none, so
   set_dispatch_index has no index to remember either. */
static void* dispatch_address(const char* name) {
  return NULL;
}
static void set_dispatch_index(const char* name, int index) {
}

/* The entry point the dispatch library looks up after loading the vendor, hence the exported
   visibility. It keeps the library's callbacks and fills in this vendor's own. */
VELKIN_EXPORT EGLBoolean __egl_Main(uint32_t version, const __EGLapiExports* exports, __EGLvendorInfo* vendor,
                                    __EGLapiImports* imports) {
  /* Only the major version has to match, since a different one means another layout of these
     tables. The check comes first, so nothing is read or written through them on a mismatch. */
  if (EGL_VENDOR_ABI_GET_MAJOR_VERSION(version) != EGL_VENDOR_ABI_MAJOR_VERSION) return EGL_FALSE;
  exports_ = exports;
  imports->getPlatformDisplay = get_platform_display;
  imports->getSupportsAPI = supports_api;
  imports->getVendorString = vendor_string;
  imports->getProcAddress = proc_address;
  imports->getDispatchAddress = dispatch_address;
  imports->setDispatchIndex = set_dispatch_index;
  return EGL_TRUE;
}
