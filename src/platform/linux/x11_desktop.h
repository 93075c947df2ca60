#pragma once

// The X11 desktop through XCB and the EWMH hints of the window manager: the active
// window, the managed top-level windows top to bottom, and the input idle time. One
// connection of its own, opened on first use and again after it broke; XCB reports
// errors per request, so a window that vanished mid-listing is simply skipped.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velkin::linux_platform {

class X11Desktop {
 public:
  X11Desktop();
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // The window the user is in; none without one or without its process id.
  std::optional<ForegroundWindow> foreground_window();
  // The application windows of the current desktop, top to bottom: not transient for
  // another, of the normal type and shown in the task bar, with a title.
  std::vector<RawWindow> list_windows();
  // The window's WM_CLASS class part; empty when it cannot be read.
  std::string window_class(uint64_t window);
  std::optional<uint32_t> idle_ms();

  // A managed window of a GTK application, with where the application exports it on
  // the session bus.
  struct GtkAppWindow {
    uint64_t window = 0;
    uint32_t pid = 0;
    std::string bus_name;     // _GTK_UNIQUE_BUS_NAME
    std::string object_path;  // _GTK_WINDOW_OBJECT_PATH
  };
  std::vector<GtkAppWindow> gtk_app_windows();

  struct Connection;

 private:
  Connection* connection();  // with mutex_ held; none when the display cannot be reached

  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
};

// The title cut to at most that many UTF-16 code units, whole characters only.
std::string cut_to_utf16_units(const std::string& text, size_t units);

}  // namespace velkin::linux_platform
