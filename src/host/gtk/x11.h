#pragma once

// The X11 bits of GDK, kept apart: Xlib's headers define macros (Status, None, ...)
// that clash with the program's own names.

#include <gdk/gdk.h>

#include <cstdint>
#include <functional>

namespace velkin::gtk {

// The X11 window id; 0 when the window is not an X11 one.
uint64_t x11_window_id(GdkWindow* window);
// The X server's current time, for focus requests; GDK_CURRENT_TIME off X11.
uint32_t x11_server_time(GdkWindow* window);

// The window on top of the window manager's stacking order (the last of the root window's
// _NET_CLIENT_LIST_STACKING); 0 when it keeps no such list. One round trip.
uint64_t x11_top_of_stack();

// Tells what the root window says of the desktop: when the work areas of the monitors may have
// changed (a monitor came, went or changed, or the window manager wrote a work area or switched
// desktops), and when the window manager's stacking order changed. The callbacks run on the
// main thread. Main thread; watches until destroyed.
class RootWatch {
 public:
  RootWatch(std::function<void()> work_areas_changed, std::function<void()> stacking_changed);
  ~RootWatch();
  RootWatch(const RootWatch&) = delete;
  RootWatch& operator=(const RootWatch&) = delete;

 private:
  static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self);
  static void on_screen_changed(GdkScreen*, gpointer self);

  std::function<void()> work_areas_changed_;
  std::function<void()> stacking_changed_;
  GdkWindow* root_ = nullptr;
  GdkScreen* screen_ = nullptr;
  gulong monitors_changed_ = 0;
  gulong size_changed_ = 0;
};

}  // namespace velkin::gtk
